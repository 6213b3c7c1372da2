/*
 * Drops a finished swap from the shared list by reading the whole file, filtering the decoded list
 * by hash and writing the rest back through the atomic writer.
 */
#include "wallet/files/active_swaps_file.h"

#include <algorithm>
#include <string>

#include "wallet/files/atomic_file.h"
#include "wallet/files/wallet_paths.h"

namespace orbanite {

void remove_swap_by_hash(std::vector<SwapContract>& swaps, std::string_view htlc_hash) {
  std::erase_if(swaps, [&](const SwapContract& swap) { return swap.htlc_hash == htlc_hash; });
}

void forget_active_swap(std::string_view htlc_hash) {
  auto path = active_swaps_cache_path();
  // Nothing is reported to the caller; each early return here comes before the write and leaves
  // the file untouched.
  if (!path) return;
  const FileContent text = read_whole_file(*path, kMaxSwapFileBytes);
  if (!text) return;
  auto swaps = read_swap_list(*text);
  if (!swaps) return;  // an unreadable list is left for the watchtower as it is
  remove_swap_by_hash(*swaps, htlc_hash);
  (void)write_file_atomically(*path, std::string_view(write_swap_list(*swaps)));
}

}  // namespace orbanite
