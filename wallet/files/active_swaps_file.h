// active_swaps_cache.json, the swaps under watch, shared by all wallets. The
// watchtower owns it; finished swaps are removed from it here.
#pragma once

#include <string_view>
#include <vector>

#include "primitives/records/transaction_type.h"

namespace orbanite {

// Removes, in place, every swap whose htlc_hash equals `htlc_hash`, keeping
// the order of the others.
void remove_swap_by_hash(std::vector<SwapContract>& swaps, std::string_view htlc_hash);

// Removes the matching swaps from the shared file and writes the rest back
// (even when nothing matched). Does nothing when the file is missing or does
// not read as a swap list.
void forget_active_swap(std::string_view htlc_hash);

}  // namespace orbanite
