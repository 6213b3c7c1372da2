/*
 * Keeps one wallet's chain in memory, in its file and level with the node. sync_chain asks the
 * node for its heights, starts from the cached view or the file, downloads only what lies beyond
 * the local heights, stores it, then publishes the result in the shared cache.
 * chain_view_from_file serves the same cache without the network. sync_lock is taken before
 * state_lock, and state_lock is not held during a download or a file read.
 */
#include "wallet/chain/block_cache.h"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "primitives/json/reader.h"
#include "primitives/common/parallel_for.h"
#include "wallet/files/active_wallet.h"
#include "wallet/files/atomic_file.h"
#include "wallet/files/wallet_paths.h"
#include "wallet/net/node_request.h"
#include "wallet/status/status_text.h"

namespace orbanite {
namespace {

// Entries of a download, parsed over the cores when there are many.
std::vector<BlockEntry> entries_from(std::vector<json::Value> values) {
  // BlockEntry has no default constructor and cannot be assigned, hence the optional slots. Each
  // task fills the slot of its own index, so the entries keep the download's order whichever
  // thread finishes first.
  std::vector<std::optional<BlockEntry>> built(values.size());
  parallel_for(values.size(), [&](std::size_t i) { built[i].emplace(std::move(values[i])); }, 0, 8);
  std::vector<BlockEntry> entries;
  entries.reserve(built.size());
  for (auto& entry : built) entries.push_back(std::move(*entry));
  return entries;
}

}  // namespace

BlockCache& BLOCK_CACHE() {
  static BlockCache* const instance = new BlockCache;
  return *instance;
}

void init_block_cache() { (void)BLOCK_CACHE(); }

Result<ChainView> sync_chain_view() { return sync_chain_view(get_active_wallet()); }

Result<ChainView> sync_chain_view(std::string_view wallet) {
  auto synced = sync_chain(wallet);
  if (!synced) return fail(synced.error());
  return std::move(synced->view);
}

Result<SyncedChain> sync_chain(std::string_view wallet) {
  auto info = node_request("GET", "/info");
  if (!info) return fail(info.error());
  json::Value remote;
  if (auto parsed = json::parse(*info)) remote = std::move(parsed).value();
  const std::uint64_t remote_l1 = read_entry_u64(remote, "blocks");
  const std::uint64_t remote_l2 = read_entry_u64(remote, "l2_blocks");

  BlockCache& cache = BLOCK_CACHE();
  std::lock_guard sync(cache.sync_lock);
  ChainView view;
  ChainFileState file;
  bool held = false;
  {
    std::lock_guard state(cache.state_lock);
    // A caller that waited on sync_lock while another sync reached the same heights returns here,
    // without reading the file or downloading.
    if (cache.synced && cache.wallet_name == wallet && cache.l1_height == remote_l1 && cache.l2_height == remote_l2)
      return SyncedChain{cache.view, remote_l1};
    if (cache.wallet_name == wallet) {
      view = cache.view;
      file = cache.file;
      held = true;
    }
  }

  auto path = chain_cache_path(wallet);
  if (!path) return fail(path.error());
  // The list held in memory is the file's, unless the file changed since.
  if (!held || !chain_file_unchanged(*path, file)) {
    LoadedChain loaded = load_chain_file(*path);
    view = std::move(loaded.view);
    file = loaded.file;
  }

  const std::uint64_t local_l1 = view.highest_l1_height();
  const std::uint64_t local_micro = view.highest_micro_index();
  // Either layer lagging is enough. With L1 at 120 on both sides and L2 at 45 against 50, the
  // request carries last_l1=120 and last_l2=45.
  if (local_l1 < remote_l1 || local_micro < remote_l2) {
    set_status_text("🔄 Tél. différentiel (L1: " + std::to_string(local_l1) + "->" + std::to_string(remote_l1) +
                    ", L2: " + std::to_string(local_micro) + "->" + std::to_string(remote_l2) + ")...");
    // The first download brings the whole chain: it may take long, and be
    // as large as the chain file may grow.
    auto answer = node_download("/sync_blocks?last_l1=" + std::to_string(local_l1) +
                                    "&last_l2=" + std::to_string(local_micro),
                                kMaxChainFileBytes);
    if (!answer) return fail(answer.error());  // block cache and file as they were
    auto received = json::read_json_array(*answer);
    // Gives up the raw text, which can be as large as the chain file, before the entries are
    // built.
    answer->clear();
    answer->shrink_to_fit();
    if (received && !received->empty()) {
      view = view.appended(entries_from(std::move(received).value()));
      // The entries just appended form the last segment. This reference points into view, so view
      // must not be replaced before the store call.
      const ChainSegment& added = view.segments().back();
      // A failed write is not reported: the list is still returned, and the
      // file is rewritten whole at the next download.
      (void)store_chain_entries(*path, file, view, *added);
    }
  }

  // Name, heights, view and file state change under one lock, so a reader cannot pair one wallet's
  // name with another's list.
  std::lock_guard state(cache.state_lock);
  cache.wallet_name = std::string(wallet);
  cache.l1_height = remote_l1;
  cache.l2_height = remote_l2;
  cache.synced = true;
  cache.view = view;
  cache.file = file;
  return SyncedChain{std::move(view), remote_l1};
}

Result<std::string> sync_blocks() {
  auto view = sync_chain_view();
  if (!view) return fail(view.error());
  return view->to_json();
}

Result<std::uint64_t> fetch_chain_height() {
  auto info = node_request("GET", "/info");
  if (!info) return fail(info.error());
  auto parsed = json::parse(*info);
  if (!parsed) return fail("err");
  return read_entry_u64(*parsed, "blocks");
}

Result<ChainView> chain_view_from_file(std::string_view wallet) {
  auto path = chain_cache_path(wallet);
  if (!path) return fail(path.error());
  BlockCache& cache = BLOCK_CACHE();
  {
    std::lock_guard state(cache.state_lock);
    // Only state_lock is taken, so this call does not wait for a sync that is busy downloading.
    if (cache.wallet_name == wallet && chain_file_unchanged(*path, cache.file)) return cache.view;
  }
  LoadedChain loaded = load_chain_file(*path);
  std::lock_guard state(cache.state_lock);
  // A sync that ran meanwhile holds a list at least as new: keep it.
  if (cache.wallet_name == wallet && chain_file_unchanged(*path, cache.file)) return cache.view;
  // A synced list of the same wallet stays cached even when the file has changed since; the caller
  // still gets the fresh read.
  if (cache.wallet_name != wallet || !cache.synced) {
    cache.wallet_name = std::string(wallet);
    // The stored heights do not belong to this list. Clearing the flag keeps the next sync from
    // returning early on them, while it can still reuse the view and file state.
    cache.synced = false;
    cache.view = loaded.view;
    cache.file = loaded.file;
  }
  return std::move(loaded.view);
}

}  // namespace orbanite
