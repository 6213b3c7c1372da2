// The master seed: SHA-512 of the seed text, then 2,048 more SHA-512 of the
// 64-byte value itself. The seed text is the network's fixed prefix, the
// password exactly as typed, ":" and the phrase.
#pragma once

#include <string_view>

#include "primitives/common/bytes.h"

namespace orbanite::vault {

inline constexpr std::size_t kMasterSeedBytes = 64;
inline constexpr int kMasterSeedRehashes = 2048;

SecretBytes derive_master_seed(std::string_view password, std::string_view phrase);

}  // namespace orbanite::vault
