/*
 * Draws random bytes from OpenSSL; the other functions all get theirs through random_fill.
 */
#include "primitives/common/random.h"

#include <openssl/rand.h>

#include <climits>

#include "primitives/precondition.h"

namespace orbanite {

void random_fill(std::span<std::uint8_t> out) {
  for (std::size_t done = 0; done < out.size();) {
    // RAND_bytes takes its length as an int, so a request beyond INT_MAX bytes is split. An empty
    // span never enters the loop.
    const std::size_t chunk = std::min<std::size_t>(out.size() - done, INT_MAX);
    require(RAND_bytes(out.data() + done, static_cast<int>(chunk)) == 1, "random generator failed");
    done += chunk;
  }
}

Bytes random_bytes(std::size_t count) {
  Bytes out(count);
  random_fill(out);
  return out;
}

SecretBytes random_secret(std::size_t count) {
  SecretBytes out(count);
  random_fill(out.span());
  return out;
}

std::uint64_t random_u64() {
  std::uint8_t bytes[8];
  random_fill(bytes);
  std::uint64_t value = 0;
  for (std::uint8_t b : bytes) value = value << 8 | b;
  return value;
}

}  // namespace orbanite
