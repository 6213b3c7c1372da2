#include "wallet/files/wallet_cache_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "wallet/error/app_error.h"
#include "wallet/files/atomic_file.h"
#include "wallet/files/file_lock.h"
#include "wallet/files/wallet_paths.h"

namespace orbanite {

WalletCache load_wallet_cache(std::string_view wallet) {
  auto path = wallet_cache_path(wallet);
  if (!path) return WalletCache{};
  const FileContent text = read_whole_file(*path, kMaxScanCacheFileBytes);
  if (!text) return WalletCache{};
  auto cache = WalletCache::from_json(*text);
  if (!cache) return WalletCache{};
  return std::move(cache).value();
}

Result<void> save_wallet_cache(std::string_view wallet, const WalletCache& cache) {
  auto path = wallet_cache_path(wallet);
  if (!path) return fail(path.error());
  return write_text_file(*path, cache.to_json());
}

void merge_wallet_cache(WalletCache& into, const WalletCache& other) {
  into.last_scanned_height = std::max(into.last_scanned_height, other.last_scanned_height);
  into.last_scanned_micro_index = std::max(into.last_scanned_micro_index, other.last_scanned_micro_index);
  for (const auto& [capsule, payload] : other.my_decrypted_payloads) into.my_decrypted_payloads.emplace(capsule, payload);
  into.known_spent_key_images.insert(other.known_spent_key_images.begin(), other.known_spent_key_images.end());
  into.known_used_wots_pubkeys.insert(other.known_used_wots_pubkeys.begin(), other.known_used_wots_pubkeys.end());
}

namespace {

WalletCacheStamp stamp_of(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {};
  return {true, static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
          static_cast<std::uint64_t>(info.st_size),
          std::int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec};
}

}  // namespace

WalletCache load_wallet_cache(std::string_view wallet, WalletCacheStamp& stamp) {
  stamp = {};
  if (auto path = wallet_cache_path(wallet)) stamp = stamp_of(*path);
  return load_wallet_cache(wallet);
}

Result<void> save_wallet_cache_merged(std::string_view wallet, const WalletCache& cache,
                                      const WalletCacheStamp* loaded) {
  auto path = wallet_cache_path(wallet);
  if (!path) return fail(path.error());
  const auto lock = ExclusiveLock::on_folder(path->parent_path());
  if (!lock) return fail(os_error_text(lock.error()));
  const WalletCacheStamp now = stamp_of(*path);
  if (loaded && loaded->exists && now == *loaded) return write_text_file(*path, cache.to_json());
  WalletCache merged = cache;
  merge_wallet_cache(merged, load_wallet_cache(wallet));
  return write_text_file(*path, merged.to_json());
}

}  // namespace orbanite
