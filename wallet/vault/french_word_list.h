// The French BIP39 word list, compiled into the program. Its words are in
// NFKD (accents decomposed), as the list is published.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace orbanite::vault {

inline constexpr std::size_t kBip39ListWords = 2048;

// The words in list order: a word's position is its 11-bit value.
std::span<const std::string_view> french_word_list();
// The position of a word written in NFKD, or nullopt when it is not listed.
std::optional<std::uint16_t> french_word_index(std::string_view nfkd_word);

}  // namespace orbanite::vault
