#include "wallet/keys/one_time_key_cursor.h"

#include <algorithm>
#include <limits>

#include "primitives/common/encoding.h"
#include "primitives/common/hash.h"
#include "wallet/error/app_error.h"
#include "wallet/files/file_lock.h"
#include "wallet/files/wallet_cache_file.h"
#include "wallet/files/wallet_paths.h"
#include "wallet/files/wots_index_file.h"

namespace orbanite {
namespace {

// What names the keys of `seed` (the key seed) for every wallet name that
// holds them: the SHA-256, in hex, of the public text of their first key,
// which tells nothing of the seed.
std::string key_set_name(ByteView seed) {
  return hex_encode(sha256(as_bytes(wots_keygen_from_seed(seed, 0).public_key)));
}

// Held by a burn from its read of the index to its last save: a burn of the
// same keys in another process, or under another wallet name, waits for it
// and then finds the index moved past the key this one took.
Result<ExclusiveLock> lock_key_set(std::string_view key_set) {
  auto path = key_set_lock_path(key_set);
  if (!path) return fail(std::string(kWotsKeysNotLocked) + path.error());
  auto lock = ExclusiveLock::on_file(*path);
  if (!lock) return fail(std::string(kWotsKeysNotLocked) + os_error_text(lock.error()));
  return std::move(lock).value();
}

}  // namespace

// Blocks until the mutex is free; the returned object releases it when destroyed. It points back
// to this cursor, which must outlive it.
SpendLock OneTimeKeyCursor::lock_for_spend() { return SpendLock(*this, std::unique_lock<std::mutex>(spend_mutex_)); }

std::uint32_t OneTimeKeyCursor::handed_out_floor() const {
  std::lock_guard<std::mutex> guard(floor_mutex_);
  return floor_;
}

const std::string& SpendLock::wallet() const { return cursor_->wallet(); }

Result<void> SpendLock::record_burn(std::string_view key_set, std::uint32_t index, const std::string& public_key,
                                    WalletCache& cache, const WalletCacheStamp* loaded) {
  // Both indexes only move forward.
  if (load_wots_index(wallet(), 0) <= index) {
    if (auto saved = save_wots_index(wallet(), index + 1); !saved) return fail(saved.error());
  }
  if (load_key_set_index(key_set, 0) <= index) {
    if (auto saved = save_key_set_index(key_set, index + 1); !saved) return fail(saved.error());
  }
  {
    std::lock_guard<std::mutex> guard(cursor_->floor_mutex_);
    cursor_->floor_ = std::max(cursor_->floor_, index + 1);
  }
  cache.known_used_wots_pubkeys.insert(public_key);
  if (auto saved = save_wallet_cache_merged(wallet(), cache, loaded); !saved) {
    return fail("❌ Clé WOTS non enregistrée comme utilisée : " + saved.error());
  }
  return {};
}

Result<BurnedKey> SpendLock::burn_next_key(ByteView master_seed, std::uint32_t candidate, WalletCache& cache) {
  // The key seed is the first 32 bytes of the master seed.
  if (master_seed.size() < 32) return fail("❌ Graine maîtresse invalide");
  const ByteView seed = master_seed.first(32);
  const std::string key_set = key_set_name(seed);
  const auto held = lock_key_set(key_set);
  if (!held) return fail(held.error());
  // Past what this name, and every other name of these keys, handed out.
  std::uint32_t index = std::max(
      {candidate, cursor_->handed_out_floor(), load_wots_index(wallet(), 0), load_key_set_index(key_set, 0)});
  for (;;) {
    // The last index cannot be followed by a stored "next" one.
    if (index == std::numeric_limits<std::uint32_t>::max()) return fail(std::string(kNoWotsKeyLeft));
    WotsKeypair keypair = wots_keygen_from_seed(seed, index);
    if (cache.known_used_wots_pubkeys.contains(keypair.public_key)) {
      ++index;
      continue;
    }
    if (auto recorded = record_burn(key_set, index, keypair.public_key, cache); !recorded)
      return fail(recorded.error());
    return BurnedKey{index, std::move(keypair)};
  }
}

Result<BurnedKey> SpendLock::burn_key_at(ByteView master_seed, std::uint32_t index, WalletCache& cache) {
  if (master_seed.size() < 32) return fail("❌ Graine maîtresse invalide");
  if (index == std::numeric_limits<std::uint32_t>::max()) return fail(std::string(kNoWotsKeyLeft));
  const ByteView seed = master_seed.first(32);
  const std::string key_set = key_set_name(seed);
  const auto held = lock_key_set(key_set);
  if (!held) return fail(held.error());
  WotsKeypair keypair = wots_keygen_from_seed(seed, index);
  // What other spends burned since the caller loaded its cache: every burn
  // saves its key before it lets the lock go.
  WalletCacheStamp stamp;
  merge_wallet_cache(cache, load_wallet_cache(wallet(), stamp));
  const bool seen_used = cache.known_used_wots_pubkeys.contains(keypair.public_key);
  if (auto recorded = record_burn(key_set, index, keypair.public_key, cache, &stamp); !recorded)
    return fail(recorded.error());
  return BurnedKey{index, std::move(keypair), seen_used};
}

}  // namespace orbanite
