#include "wallet/files/wallet_cache_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "wallet/error/app_error.h"
#include "wallet/files/atomic_file.h"
#include "wallet/files/wallet_paths.h"

namespace orbanite {
namespace {

// The parsed caches the process last read or wrote, by file, each with the
// stamp of the file whose content it is. Never destroyed: tasks may still
// scan while the process ends.
class HeldCaches {
 public:
  // The cache held for `path` when the file still has the stamp it was held with.
  std::shared_ptr<const WalletCache> find(const std::filesystem::path& path, const WalletCacheStamp& stamp) {
    if (!stamp.exists) return nullptr;
    std::lock_guard guard(lock_);
    const auto held = held_.find(path);
    if (held == held_.end() || !(held->second.stamp == stamp)) return nullptr;
    return held->second.cache;
  }
  void keep(const std::filesystem::path& path, const WalletCacheStamp& stamp, std::shared_ptr<const WalletCache> cache) {
    std::lock_guard guard(lock_);
    if (!stamp.exists) {
      held_.erase(path);
      return;
    }
    held_[path] = Held{stamp, std::move(cache)};
  }

 private:
  struct Held {
    WalletCacheStamp stamp;
    std::shared_ptr<const WalletCache> cache;
  };
  std::mutex lock_;
  std::map<std::filesystem::path, Held> held_;
};

HeldCaches& held_caches() {
  static HeldCaches* const held = new HeldCaches;
  return *held;
}

// The file's cache as it is under `stamp` (taken before the read): the held
// one, or the file read and parsed, then held. The empty cache when there is
// no usable file.
std::shared_ptr<const WalletCache> cache_in_file(const std::filesystem::path& path, const WalletCacheStamp& stamp) {
  if (auto held = held_caches().find(path, stamp)) return held;
  auto read = std::make_shared<WalletCache>();
  if (const FileContent text = read_whole_file(path, kMaxScanCacheFileBytes)) {
    if (auto cache = WalletCache::from_json(*text)) *read = std::move(cache).value();
  }
  // Read after the stamp was taken: a write in between leaves it held under
  // the old stamp, which the file no longer has, so it is never used.
  held_caches().keep(path, stamp, read);
  return read;
}

}  // namespace

WalletCache load_wallet_cache(std::string_view wallet) {
  WalletCacheStamp stamp;
  return load_wallet_cache(wallet, stamp);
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

// An exclusive flock on the wallet folder, released when dropped. Each
// holder opens the folder itself, so threads of one process exclude each
// other as separate processes do.
class FolderLock {
 public:
  explicit FolderLock(const std::filesystem::path& folder) {
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      ::close(fd_);
      fd_ = -1;
      return;
    }
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace

WalletCache load_wallet_cache(std::string_view wallet, WalletCacheStamp& stamp) {
  stamp = {};
  auto path = wallet_cache_path(wallet);
  if (!path) return WalletCache{};
  stamp = file_stamp(*path);
  return *cache_in_file(*path, stamp);
}

Result<void> save_wallet_cache_merged(std::string_view wallet, const WalletCache& cache,
                                      const WalletCacheStamp* loaded) {
  return save_wallet_cache_merged(wallet, WalletCache(cache), loaded);
}

Result<void> save_wallet_cache_merged(std::string_view wallet, WalletCache&& cache,
                                      const WalletCacheStamp* loaded) {
  auto path = wallet_cache_path(wallet);
  if (!path) return fail(path.error());
  FolderLock lock(path->parent_path());
  if (!lock.held()) return fail(os_error_text(errno));
  auto saved = std::make_shared<WalletCache>(std::move(cache));
  const WalletCacheStamp now = file_stamp(*path);
  if (!(loaded && loaded->exists && now == *loaded)) merge_wallet_cache(*saved, *cache_in_file(*path, now));
  auto written = write_text_file(*path, saved->to_json());
  // Under the lock no other save can come between the write and its stamp.
  held_caches().keep(*path, written ? file_stamp(*path) : WalletCacheStamp{}, std::move(saved));
  return written;
}

}  // namespace orbanite
