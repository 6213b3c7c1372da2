/*
 * Checks a signature by finishing its hash chains. The digest bytes and a two-byte checksum tell
 * how far each of the 66 values has already advanced; the remaining steps are hashed, and the
 * digest of all chain ends must equal the one in the public key. Malformed input gives false.
 */
#include "tests/support/wots_verifier.h"

#include <array>
#include <optional>

#include "primitives/common/encoding.h"

namespace orbanite::testing {

bool wots_signature_verifies(const std::vector<std::string>& signature, std::string_view public_key_text,
                             const Sha512Digest& digest) {
  // The key text is 64 hex digits, "_" and 128 hex digits: 64 + 1 + 128 = 193.
  if (signature.size() != 66 || public_key_text.size() != 193 || public_key_text[64] != '_') return false;
  const std::optional<Bytes> pepper = hex_decode(public_key_text.substr(0, 64));
  const std::optional<Bytes> key_digest = hex_decode(public_key_text.substr(65));
  if (!pepper || !key_digest) return false;

  std::array<unsigned, 66> steps{};
  unsigned sum = 0;
  for (int i = 0; i < 64; ++i) {
    steps[i] = digest[i];
    sum += digest[i];
  }
  // Raising a digest byte lowers the checksum, so advancing one chain would require another to go
  // backwards. An all-zero digest gives 16384, hence steps 64 and 0.
  const unsigned checksum = 16384 - sum;
  steps[64] = checksum >> 8;
  steps[65] = checksum & 0xff;

  Bytes ends;
  for (int i = 0; i < 66; ++i) {
    std::optional<Bytes> value = hex_decode(signature[i]);
    if (!value) return false;
    // A start of 255 leaves one hash, a start of 0 leaves 256. Chain and step numbers enter each
    // hash, so equal values in different places diverge.
    for (unsigned step = steps[i]; step < 256; ++step) {
      const std::uint8_t suffix[3] = {0, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(step)};
      const Sha512Digest next = sha512({*value, *pepper, ByteView(suffix)});
      value = Bytes(next.begin(), next.end());
    }
    ends.insert(ends.end(), value->begin(), value->end());
  }
  const Sha512Digest recomputed = sha512(ends);
  return Bytes(recomputed.begin(), recomputed.end()) == *key_digest;
}

}  // namespace orbanite::testing
