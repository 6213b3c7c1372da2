// Values every wallet and node of the network must share. Changing any of
// them derives other keys from the same words, or other commitments from the
// same amounts: they are fixed for the life of the network.
#pragma once

#include <string_view>

namespace orbanite::network {

// WOTS key generation: the pepper tag is kept as two pieces and joined when a
// key is derived (13 bytes in all); the chain tag is 19 bytes of capitals and
// underscores.
inline constexpr std::string_view kWotsPepperTagHead = "ORBANITE";
inline constexpr std::string_view kWotsPepperTagTail = "_PEPR";
inline constexpr std::string_view kWotsChainTag = "ORBANITE_WOTS_CHAIN";

// The 32-byte text from which the LWE commitment matrix is derived.
inline constexpr std::string_view kLweReferenceText = "ORBANITE_LWE_COMMITMENT_MATRIX_1";

// The 20-character prefix of the seed text hashed from the phrase and password.
inline constexpr std::string_view kSeedTextPrefix = "ORBANITE_SEED_V1_PQ:";

}  // namespace orbanite::network
