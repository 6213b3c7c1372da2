// The swap-secrets file of a wallet, {wallet}_swap_secrets.json: HTLC hash to
// the secret that claims the swap's ORBA. A secret lost is the swap's ORBA
// lost, so the file only ever grows: a write first takes in every pair the
// file holds, and a file that cannot be read as such an object is left as it
// is rather than replaced.
#pragma once

#include <filesystem>

#include "primitives/common/result.h"
#include "primitives/records/wallet_records.h"

namespace orbanite {

// Writes `secrets` with every pair of `path` the map lacks added to it (for a
// hash in both, the map's secret stays), owner-only, through the atomic
// writer. On success `secrets` holds what the file now holds; on failure
// neither the file nor `secrets` has changed. A missing file is a new one;
// a file that exists but cannot be read, or is not an object of texts, fails
// the write. The read, the merge and the write run under the exclusive lock
// of the file's folder, so saves in other threads and processes wait.
Result<void> save_swap_secrets(const std::filesystem::path& path, SwapSecrets& secrets);

// Whether the file at `path` may hold a secret: it holds at least one pair,
// or it exists and cannot be read as the object. Deleting a wallet keeps
// such a file.
bool may_hold_swap_secrets(const std::filesystem::path& path);

}  // namespace orbanite
