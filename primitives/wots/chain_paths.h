// The three ways the chains run: one lane, four AVX2 lanes, eight AVX-512
// lanes. Key generation and signing take the widest the processor has; the
// tests run each one and compare the bytes. Internal to the WOTS module.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "primitives/wots/wots.h"

namespace orbanite::wots_detail {

enum class ChainLanes { one, four, eight };

bool chain_lanes_available(ChainLanes lanes);
ChainLanes widest_chain_lanes();

// wots_keygen_from_seed and wots_sign on the given path, which must be
// available (a precondition).
WotsKeypair keygen_from_seed_on(ChainLanes lanes, ByteView seed, std::uint32_t key_index);
std::vector<std::string> sign_on(ChainLanes lanes, std::span<const SecretBytes> secret_chains,
                                 const WotsPepper& pepper, const Sha512Digest& digest);

}  // namespace orbanite::wots_detail
