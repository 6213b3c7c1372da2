// The wallet's 48-word phrase: two complete 24-word French BIP39 mnemonics
// one after the other, lowercase, NFC, single spaces.
#pragma once

#include <string_view>

#include "primitives/common/bytes.h"
#include "primitives/common/result.h"

namespace orbanite::vault {

inline constexpr std::size_t kSeedPhraseWords = 48;

// A new phrase from 2 x 32 bytes of the secure random generator.
SecretString new_seed_phrase();

// The phrase a user typed, cleaned and checked half by half; the failure
// texts are the ones shown to the user.
Result<SecretString> check_seed_phrase(std::string_view typed);

}  // namespace orbanite::vault
