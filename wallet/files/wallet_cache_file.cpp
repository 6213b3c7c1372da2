#include "wallet/files/wallet_cache_file.h"

#include <string>

#include "wallet/error/app_error.h"
#include "wallet/files/atomic_file.h"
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

}  // namespace orbanite
