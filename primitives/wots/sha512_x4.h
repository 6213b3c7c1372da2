// Four chain runs at once, one SHA-512 per 64-bit lane of AVX2 registers:
// the 66 chains of a key are independent, so key generation runs them four by
// four. Internal to the WOTS module.
#pragma once

#include <cstdint>

#include "primitives/wots/sha512_core.h"

namespace orbanite::wots_detail {

// Whether this processor runs the four-lane form.
bool chain_x4_available();

// values[l] <- lane l advanced on chain chains[l], steps first .. last-1,
// all four under the block's pepper. Only when chain_x4_available().
void chain_run_x4(const ChainBlock& block, std::uint64_t values[4][8], const std::uint8_t chains[4], unsigned first,
                  unsigned last);

}  // namespace orbanite::wots_detail
