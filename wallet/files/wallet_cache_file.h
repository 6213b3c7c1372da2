// "{wallet}.cache": the scan cache, as the JSON form of WalletCache. Loaded at
// the start of every chain scan, saved at its end when something changed.
//
// The process keeps the last cache it read or wrote of each wallet, parsed,
// with the stamp of the file it is the content of: a load while the file
// still has that stamp costs a copy, not a read and a parse. Any write, by
// this process or another, gives the file a new stamp, and the next load
// reads it again.
#pragma once

#include <cstdint>
#include <string_view>

#include "primitives/common/result.h"
#include "primitives/records/wallet_records.h"
#include "wallet/files/file_stamp.h"

namespace orbanite {

// The wallet's cache, or the empty cache when there is no usable file.
WalletCache load_wallet_cache(std::string_view wallet);

// Writes the cache's compact JSON form atomically. Fails when the wallet
// folder does not exist yet (it is not created here) or the write fails;
// callers may ignore it: the next scan rebuilds what was lost.
Result<void> save_wallet_cache(std::string_view wallet, const WalletCache& cache);

// `into` with what `other` holds added: the sets and the payload map united
// (a payload both hold keeps `into`'s), each scan position the larger.
void merge_wallet_cache(WalletCache& into, const WalletCache& other);

// The cache file as a scan found it: same file, size and modification time.
using WalletCacheStamp = FileStamp;

// load_wallet_cache, noting the file as it was before it was read.
WalletCache load_wallet_cache(std::string_view wallet, WalletCacheStamp& stamp);

// The save of a scan that may run beside others on the same wallet: under an
// exclusive lock of the wallet folder (other threads and processes wait), the
// cache in the file is read, `cache` merged over it, and the union written,
// so no concurrent save drops what another added. With the stamp of the
// load that `cache` grew from, a file still as it was then is not read again:
// `cache` already holds all of it.
Result<void> save_wallet_cache_merged(std::string_view wallet, const WalletCache& cache,
                                      const WalletCacheStamp* loaded = nullptr);
// The same, taking `cache` over: the process keeps what was written
// without copying it.
Result<void> save_wallet_cache_merged(std::string_view wallet, WalletCache&& cache,
                                      const WalletCacheStamp* loaded = nullptr);

}  // namespace orbanite
