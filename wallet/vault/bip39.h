// 24-word BIP39 mnemonics of the French list: 256 bits of entropy and an
// 8-bit checksum (the first byte of its SHA-256), 11 bits per word.
#pragma once

#include <optional>
#include <string_view>

#include "primitives/common/bytes.h"

namespace orbanite::vault {

inline constexpr std::size_t kMnemonicEntropyBytes = 32;
inline constexpr std::size_t kMnemonicWords = 24;

// The words of 32 bytes of entropy, separated by single spaces, in NFKD as
// the list holds them. Precondition: exactly 32 bytes.
SecretString mnemonic_from_entropy(ByteView entropy);

// The entropy of 24 NFKD words separated by single spaces; nullopt when the
// count is not 24, a word is not in the list or the checksum is wrong.
std::optional<SecretBytes> entropy_from_mnemonic(std::string_view nfkd_mnemonic);

}  // namespace orbanite::vault
