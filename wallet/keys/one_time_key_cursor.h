// The one owner of a wallet's WOTS index, and the wallet's spend lock.
//
// A WOTS key may sign one digest only: a second signature with the same key
// reveals its secret chains. So a spending operation holds the spend lock
// from its chain view to its bookkeeping, and takes its key from the cursor,
// which burns the index before handing the key out: the index file moves
// past it and the key's public text joins the cache's used keys first. Only
// then may anything signed with it leave the machine; whatever the post's
// fate, that index is never handed out again. The index only moves forward.
//
// The spend lock excludes the spends of one process. Every burn also holds
// an exclusive file lock of the wallet's keys, from its read of the index
// to its last save: a burn in another process, or under another wallet
// name holding the same keys, waits and then takes a later index. Beside
// each name's index file, the keys have one index that all their names
// share (one past the highest any of them handed out), so a phrase restored
// under a second name never signs with a key the first name took.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "primitives/common/bytes.h"
#include "primitives/common/result.h"
#include "primitives/records/wallet_records.h"
#include "primitives/wots/wots.h"
#include "wallet/files/wallet_cache_file.h"

namespace orbanite {

inline constexpr std::string_view kNoWotsKeyLeft = "❌ Plus aucune clé WOTS libre pour ce portefeuille.";
inline constexpr std::string_view kWotsKeysNotLocked = "❌ Impossible de verrouiller les clés WOTS : ";

// A key taken from the cursor: already burned, ready to sign one digest.
struct BurnedKey {
  std::uint32_t index = 0;
  WotsKeypair keypair;
  // burn_key_at only: the key was among the used keys of the caller's cache
  // or of the cache file before this burn.
  bool seen_used = false;
  // What the wallet's held index becomes.
  std::uint32_t next_index() const { return index + 1; }
};

class OneTimeKeyCursor;

// Held while one spending operation runs; the next waits for its release.
class SpendLock {
 public:
  SpendLock(SpendLock&&) noexcept = default;
  SpendLock& operator=(SpendLock&&) noexcept = default;

  // Burns and returns the first key at or after `candidate` (the index the
  // caller computed from the chain), the wallet's stored index, the keys'
  // shared index and every index this cursor handed out before, whose
  // public key `cache` has not seen used. Writes both index files
  // (index + 1), adds the key to the cache's used keys and saves the cache;
  // when a write fails nothing is handed out. `cache` is the caller's view,
  // updated in place; the save is merged with what other scans of the wallet
  // saved meanwhile.
  Result<BurnedKey> burn_next_key(ByteView master_seed, std::uint32_t candidate, WalletCache& cache);

  // Burns the key of one given index (a key a remote party already names,
  // such as the name service's authorised key): its public key joins the
  // cache's used keys and both index files move past it when they lie below.
  // `cache` first takes in the cache file as it stands under the keys' lock,
  // and the key says whether it was seen used before (another spend, in
  // this process or another, may have burned it): only the caller knows
  // whether such a key may still sign. When a write fails nothing is handed
  // out.
  Result<BurnedKey> burn_key_at(ByteView master_seed, std::uint32_t index, WalletCache& cache);

  const std::string& wallet() const;

 private:
  friend class OneTimeKeyCursor;
  SpendLock(OneTimeKeyCursor& cursor, std::unique_lock<std::mutex> held) : cursor_(&cursor), held_(std::move(held)) {}
  // Moves both indexes and the cursor past `index` and records its key as
  // used, the keys' file lock held.
  Result<void> record_burn(std::string_view key_set, std::uint32_t index, const std::string& public_key,
                           WalletCache& cache, const WalletCacheStamp* loaded = nullptr);
  OneTimeKeyCursor* cursor_;
  std::unique_lock<std::mutex> held_;
};

class OneTimeKeyCursor {
 public:
  explicit OneTimeKeyCursor(std::string wallet) : wallet_(std::move(wallet)) {}
  OneTimeKeyCursor(const OneTimeKeyCursor&) = delete;
  OneTimeKeyCursor& operator=(const OneTimeKeyCursor&) = delete;

  const std::string& wallet() const { return wallet_; }

  // Waits for any other spend of this wallet to end.
  SpendLock lock_for_spend();

  // One past the highest index handed out by this cursor (0 before any).
  std::uint32_t handed_out_floor() const;

 private:
  friend class SpendLock;
  const std::string wallet_;
  std::mutex spend_mutex_;
  mutable std::mutex floor_mutex_;
  std::uint32_t floor_ = 0;
};

using KeyCursorHandle = std::shared_ptr<OneTimeKeyCursor>;

}  // namespace orbanite
