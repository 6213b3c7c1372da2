// BLOCK_CACHE and the block sync: the local chain of one wallet at a time,
// held parsed in memory as a ChainView and kept equal to its chain file.
//
// sync_chain_view() brings the list up to the node's heights with one
// differential download and hands back a snapshot; scans and transaction
// builders read the snapshot without any lock. sync_blocks() gives the same
// list as the compact JSON text of the whole list, for callers that want it.
// Beside the blocks it holds the scan caches parsed from their files and the
// payloads' commitment checks, so the scans need no state of their own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>

#include "primitives/common/result.h"
#include "wallet/chain/chain_file.h"
#include "wallet/chain/chain_view.h"
#include "wallet/chain/output_memo.h"
#include "wallet/files/held_caches.h"

namespace orbanite {

struct BlockCache {
  // Held by one sync from its cache check to its end (file read, download,
  // file write), so the syncs of the process run one after the other. Taken
  // before the node's directory lock, never after it.
  std::mutex sync_lock;
  // Guards the members below for a copy or a replacement only.
  std::mutex state_lock;
  std::string wallet_name;
  std::uint64_t l1_height = 0;  // the node's "blocks" at the last sync
  std::uint64_t l2_height = 0;  // the node's "l2_blocks" at the last sync
  bool synced = false;          // the heights are those of a sync of wallet_name
  ChainView view;
  ChainFileState file;

  // What the scans keep of the wallets' files beside the blocks, each with a
  // lock of its own: the parsed scan caches, each serving only while its
  // file keeps the stamp it was read or written with, and the commitment
  // checks of the payloads the scans met, which depend on nothing else.
  HeldCaches scan_caches;
  PayloadChecks payload_checks;
};

// Created on first use, never destroyed (tasks may run while the process ends).
BlockCache& BLOCK_CACHE();
void init_block_cache();

// The current wallet's list, brought up to the node's heights. Fails with
// the node road's error text when /info or /sync_blocks fails, or with
// "Impossible de trouver le dossier système" when no chain file path can be
// formed (unless the heights are unchanged since the last sync).
Result<ChainView> sync_chain_view();
// The same for `wallet`, the name a task took when it started.
Result<ChainView> sync_chain_view(std::string_view wallet);
// The same, with the node's L1 height as the sync's /info gave it (0 when
// the answer holds none), so a task needs no second /info for it.
struct SyncedChain {
  ChainView view;
  std::uint64_t node_height = 0;
};
Result<SyncedChain> sync_chain(std::string_view wallet);
// The same list as the compact JSON text of the whole list.
Result<std::string> sync_blocks();

// The node's L1 height from /info: its error text, or "err" when the answer
// is not JSON; 0 when "blocks" is missing or not a non-negative integer.
Result<std::uint64_t> fetch_chain_height();

// The list in `wallet`'s chain file, without the network: the cached view
// when it is this wallet's and the file has not changed, else the file read
// afresh (and kept for the next sync). Fails only when no path can be formed.
Result<ChainView> chain_view_from_file(std::string_view wallet);

}  // namespace orbanite
