/*
 * Converts between 32 bytes of entropy and a 24-word phrase by way of a 33-byte buffer, the
 * entropy followed by its checksum byte. Encoding cuts the buffer into 11-bit word indexes;
 * decoding writes the indexes back and then recomputes the checksum.
 */
#include "wallet/vault/bip39.h"

#include <algorithm>
#include <array>

#include "primitives/common/hash.h"
#include "primitives/precondition.h"
#include "wallet/vault/french_word_list.h"

namespace orbanite::vault {
namespace {

constexpr std::size_t kBitsPerWord = 11;
// 24 words of 11 bits = 256 bits of entropy followed by an 8-bit checksum.
constexpr std::size_t kPackedBytes = kMnemonicEntropyBytes + 1;

std::uint8_t checksum_byte(ByteView entropy) {
  Sha256Digest digest = sha256(entropy);
  const std::uint8_t first = digest[0];
  // The digest is derived from the secret entropy, so it is wiped once its first byte is taken.
  secure_wipe(digest.data(), digest.size());
  return first;
}

// Reads the highest bit first. Word 1 starts at bit 11, which is byte 1 shifted right by 4; word
// 23 starts at bit 253 and holds the last 3 entropy bits and the checksum.
unsigned read_bits(ByteView bytes, std::size_t bit_offset) {
  unsigned value = 0;
  for (std::size_t i = 0; i < kBitsPerWord; ++i) {
    const std::size_t bit = bit_offset + i;
    value = (value << 1) | ((bytes[bit / 8] >> (7 - bit % 8)) & 1u);
  }
  return value;
}

// Bits are set but not cleared, so the target range must be zero beforehand.
void write_bits(std::span<std::uint8_t> bytes, std::size_t bit_offset, unsigned value) {
  for (std::size_t i = 0; i < kBitsPerWord; ++i) {
    const std::size_t bit = bit_offset + i;
    if ((value >> (kBitsPerWord - 1 - i)) & 1u) bytes[bit / 8] |= static_cast<std::uint8_t>(0x80u >> (bit % 8));
  }
}

}  // namespace

SecretString mnemonic_from_entropy(ByteView entropy) {
  require(entropy.size() == kMnemonicEntropyBytes, "BIP39 entropy must be 32 bytes");
  SecretBytes packed(kPackedBytes);
  std::copy(entropy.begin(), entropy.end(), packed.data());
  packed[kMnemonicEntropyBytes] = checksum_byte(entropy);

  const auto words = french_word_list();
  SecretString mnemonic;
  // Room for the longest words, so that appending never reallocates and
  // leaves a copy behind.
  mnemonic.mutable_str().reserve(kMnemonicWords * 32);
  for (std::size_t i = 0; i < kMnemonicWords; ++i) {
    if (i > 0) mnemonic.mutable_str().push_back(' ');
    mnemonic.mutable_str().append(words[read_bits(packed, i * kBitsPerWord)]);
  }
  return mnemonic;
}

std::optional<SecretBytes> entropy_from_mnemonic(std::string_view nfkd_mnemonic) {
  SecretBytes packed(kPackedBytes);
  std::size_t count = 0;
  std::size_t start = 0;
  while (true) {
    std::size_t end = nfkd_mnemonic.find(' ', start);
    if (end == std::string_view::npos) end = nfkd_mnemonic.size();
    // Stops a 25th word before write_bits would run past the 33 bytes.
    if (count == kMnemonicWords) return std::nullopt;
    const auto index = french_word_index(nfkd_mnemonic.substr(start, end - start));
    if (!index) return std::nullopt;
    write_bits(packed.span(), count * kBitsPerWord, *index);
    ++count;
    if (end == nfkd_mnemonic.size()) break;
    start = end + 1;
  }
  if (count != kMnemonicWords) return std::nullopt;
  SecretBytes entropy(packed.view().first(kMnemonicEntropyBytes));
  if (checksum_byte(entropy) != packed[kMnemonicEntropyBytes]) return std::nullopt;
  return entropy;
}

}  // namespace orbanite::vault
