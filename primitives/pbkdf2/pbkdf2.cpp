/*
 * Computes PBKDF2 with HMAC-SHA-256 on either a portable or a SHA-NI compression function, chosen
 * at run time. key_states absorbs the password once into an inner and an outer state. For each
 * 32-byte output block, first_hmac continues from those states to get U1, and the iterate routine
 * carries out the remaining iterations. Saving the two states spares every HMAC the compression of
 * its key blocks.
 */
#include "primitives/pbkdf2/pbkdf2.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "primitives/common/hash.h"
#include "primitives/pbkdf2/sha256_compress.h"
#include "primitives/precondition.h"

namespace orbanite {
namespace pbkdf2_detail {
namespace {

using Compress = void (*)(std::uint32_t[8], const std::uint32_t[16]);
using Iterate = void (*)(const std::uint32_t[8], const std::uint32_t[8], std::uint32_t[8], std::uint32_t[8],
                         std::uint32_t);

std::uint32_t load_be32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

void store_be32(std::uint32_t v, std::uint8_t* p) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

// The states after the key block XOR ipad and XOR opad: every HMAC under the
// password starts from one of them.
void key_states(Compress compress, ByteView password, std::uint32_t inner[8], std::uint32_t outer[8]) {
  // HMAC keys fill one 64-byte block: shorter passwords are padded with zeros, exactly 64 bytes
  // are used as they are, and longer ones are replaced by their 32-byte digest.
  std::uint8_t key[64] = {};
  if (password.size() > sizeof key) {
    Sha256Digest hashed = sha256(password);
    std::memcpy(key, hashed.data(), hashed.size());
    secure_wipe(hashed.data(), hashed.size());
  } else if (!password.empty()) {
    std::memcpy(key, password.data(), password.size());
  }
  std::uint32_t block[16];
  for (auto [state, pad] : {std::pair{inner, 0x36363636u}, std::pair{outer, 0x5c5c5c5cu}}) {
    for (int i = 0; i < 16; ++i) block[i] = load_be32(key + 4 * i) ^ pad;
    std::memcpy(state, kSha256Initial, sizeof kSha256Initial);
    compress(state, block);
  }
  secure_wipe(key, sizeof key);
  secure_wipe(block, sizeof block);
}

// U1 of output block `index`: HMAC(salt ‖ index), the inner hash carrying on
// from the 64-byte key block already in the inner state.
void first_hmac(Compress compress, const std::uint32_t inner[8], const std::uint32_t outer[8], ByteView salt,
                std::uint32_t index, std::uint32_t u[8]) {
  const std::size_t message_size = salt.size() + 4;
  // Room for the message, the 0x80 marker and the 8-byte length, rounded up to whole blocks. A
  // 51-byte salt gives 55 + 1 + 8 = 64 bytes, one block; a 52-byte salt needs two.
  const std::size_t padded_size = (message_size + 1 + 8 + 63) / 64 * 64;
  std::vector<std::uint8_t> padded(padded_size, 0);
  if (!salt.empty()) std::memcpy(padded.data(), salt.data(), salt.size());
  store_be32(index, padded.data() + salt.size());
  padded[message_size] = 0x80;
  // The length counts the key block already compressed into the inner state: a 16-byte salt gives
  // (64 + 20) * 8 = 672 bits.
  const std::uint64_t bits = (std::uint64_t{64} + message_size) * 8;
  store_be32(static_cast<std::uint32_t>(bits >> 32), padded.data() + padded_size - 8);
  store_be32(static_cast<std::uint32_t>(bits), padded.data() + padded_size - 4);

  std::uint32_t state[8];
  std::uint32_t block[16];
  std::memcpy(state, inner, sizeof state);
  for (std::size_t offset = 0; offset < padded_size; offset += 64) {
    for (int i = 0; i < 16; ++i) block[i] = load_be32(padded.data() + offset + 4 * i);
    compress(state, block);
  }
  // The outer hash covers the key block and the 32-byte inner digest, so a single block holds it
  // all: eight digest words, the marker, zeros and the length, 768 bits. The state words are
  // already the big-endian values the block needs, so no byte conversion is made.
  std::memcpy(block, state, 32);
  block[8] = 0x80000000u;
  std::memset(block + 9, 0, 6 * sizeof block[0]);
  block[15] = (64 + 32) * 8;
  std::memcpy(state, outer, sizeof state);
  compress(state, block);
  std::memcpy(u, state, 32);
  secure_wipe(state, sizeof state);
  secure_wipe(block, sizeof block);
}

}  // namespace

bool sha256_path_available(Sha256Path path) { return path == Sha256Path::portable || sha_ni_available(); }

Sha256Path fastest_sha256_path() { return sha_ni_available() ? Sha256Path::sha_ni : Sha256Path::portable; }

// The path is a parameter so that a caller can pick one explicitly; asking for SHA-NI on a
// processor without it fails the first precondition.
void pbkdf2_hmac_sha256_on(Sha256Path path, ByteView password, ByteView salt, std::uint32_t iterations,
                           std::span<std::uint8_t> out) {
  require(sha256_path_available(path), "SHA-256 path unavailable");
  require(iterations >= 1, "PBKDF2 needs at least one iteration");
  // The block index is a 32-bit number starting at 1, which limits how many blocks there can be.
  require(!out.empty() && (out.size() + 31) / 32 <= std::numeric_limits<std::uint32_t>::max(),
          "PBKDF2 output length out of range");
  const Compress compress = path == Sha256Path::sha_ni ? sha256_compress_sha_ni : sha256_compress_portable;
  const Iterate iterate = path == Sha256Path::sha_ni ? iterate_sha_ni : iterate_portable;

  std::uint32_t inner[8], outer[8], u[8], t[8];
  key_states(compress, password, inner, outer);
  std::uint8_t bytes[32];
  for (std::size_t offset = 0, index = 1; offset < out.size(); offset += 32, ++index) {
    first_hmac(compress, inner, outer, salt, static_cast<std::uint32_t>(index), u);
    std::memcpy(t, u, sizeof t);
    // U1 already counts as one iteration and is the starting value of t, so iterations - 1 remain;
    // a count of 1 passes 0.
    iterate(inner, outer, u, t, iterations - 1);
    for (int i = 0; i < 8; ++i) store_be32(t[i], bytes + 4 * i);
    // The last block may be cut short: 40 bytes of output take 32 from the first block and 8 from
    // the second.
    std::memcpy(out.data() + offset, bytes, std::min<std::size_t>(32, out.size() - offset));
  }
  secure_wipe(inner, sizeof inner);
  secure_wipe(outer, sizeof outer);
  secure_wipe(u, sizeof u);
  secure_wipe(t, sizeof t);
  secure_wipe(bytes, sizeof bytes);
}

}  // namespace pbkdf2_detail

void pbkdf2_hmac_sha256(ByteView password, ByteView salt, std::uint32_t iterations, std::span<std::uint8_t> out) {
  pbkdf2_detail::pbkdf2_hmac_sha256_on(pbkdf2_detail::fastest_sha256_path(), password, salt, iterations, out);
}

// A length of zero fails the callee's precondition on the output size.
SecretBytes pbkdf2_hmac_sha256(std::string_view password, ByteView salt, std::uint32_t iterations,
                               std::size_t length) {
  SecretBytes key(length);
  pbkdf2_hmac_sha256(as_bytes(password), salt, iterations, std::span<std::uint8_t>(key.data(), key.size()));
  return key;
}

}  // namespace orbanite
