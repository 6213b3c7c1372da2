// The local chain in one include, for the scans and the transaction builders:
//
//   auto view = sync_chain_view(wallet);            // up to the node's heights
//   WalletCache cache = load_wallet_cache(wallet, stamp);
//   bool changed = false;
//   absorb_block_spends(*view, cache, changed);     // spent key images, used WOTS keys
//   scan_wallet_outputs(*view, secret_key, cache, changed, visit);  // the wallet's payloads
//   next_unused_wots_index(cache, keys.master_seed_hex, keys.wots_index);
//   if (changed) save_wallet_cache_merged(wallet, cache, &stamp);
//
// A ChainView is an immutable snapshot: hold it as long as needed, from any
// thread, without a lock.
#pragma once

#include "wallet/chain/block_cache.h"
#include "wallet/chain/block_entry.h"
#include "wallet/chain/chain_scan.h"
#include "wallet/chain/chain_view.h"
#include "wallet/chain/output_open.h"
#include "wallet/files/wallet_cache_file.h"
