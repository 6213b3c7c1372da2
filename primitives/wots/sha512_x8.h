// Eight chain runs at once, one SHA-512 per 64-bit lane of AVX-512 registers,
// with the rotate and three-input logic instructions doing in one what AVX2
// needs three for. Internal to the WOTS module.
#pragma once

#include <cstdint>

#include "primitives/wots/sha512_core.h"

namespace orbanite::wots_detail {

// Whether this processor runs the eight-lane form (AVX-512F).
bool chain_x8_available();

// lanes[l] (8 words) <- advanced `count` steps on chain chains[l], from step
// firsts[l] on, all eight under the block's pepper. Each lane has its own
// chain and first step, so a caller can refill a lane whose chain is done.
// Needs firsts[l] + count <= 256, and chain_x8_available().
void chain_run_x8(const ChainBlock& block, std::uint64_t* const lanes[8], const std::uint8_t chains[8],
                  const std::uint8_t firsts[8], unsigned count);

}  // namespace orbanite::wots_detail
