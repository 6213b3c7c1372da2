// Unicode handling of recovery phrases (ICU): normalisation forms, and the
// cleaning of a typed phrase into lowercase NFC words.
#pragma once

#include <cstddef>
#include <string_view>

#include "primitives/common/bytes.h"

namespace orbanite::vault {

enum class NormalForm { kNfc, kNfkd };

// Text that is not valid UTF-8 has its bad sequences replaced by U+FFFD.
SecretString normalize_text(std::string_view utf8, NormalForm form);

struct PhraseWords {
  SecretString joined;    // the words separated by single spaces
  std::size_t count = 0;  // how many words
};

// Removes U+200B, U+200E and U+200F, turns U+00A0 into a space, lowercases
// with the full Unicode mapping (root locale), normalises to NFC and splits
// at runs of Unicode white space.
PhraseWords clean_typed_phrase(std::string_view typed);

}  // namespace orbanite::vault
