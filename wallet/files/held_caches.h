// The scan caches a process holds parsed in memory, for the cache file's
// loads and merged saves (wallet_cache_file.cpp); kept in BLOCK_CACHE.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "primitives/records/wallet_records.h"
#include "wallet/files/file_stamp.h"

namespace orbanite {

// A cache's compact text as this process wrote it, with where the bodies of
// its three collections lie, so that the next save copies them and writes
// only what was added instead of encoding every payload again.
struct CacheText {
  std::string text;
  std::size_t payloads_begin = 0, payloads_end = 0;  // inside "{...}"
  std::size_t spent_begin = 0, spent_end = 0;        // inside "[...]"
  std::size_t used_begin = 0, used_end = 0;          // inside "[...]"
};

// The parsed scan caches the process last read or wrote, by file, each with
// the stamp of the file whose content it is, and the text when the process
// wrote it. A held cache serves a load only while its file keeps that stamp.
class HeldCaches {
 public:
  struct Held {
    FileStamp stamp;
    std::shared_ptr<const WalletCache> cache;
    // Null when the file was read. Changed only by a save, under the folder lock.
    std::shared_ptr<CacheText> text;
  };
  // What is held for `path` when the file still has the stamp it was held with.
  std::optional<Held> find(const std::filesystem::path& path, const FileStamp& stamp) {
    if (!stamp.exists) return std::nullopt;
    std::lock_guard guard(lock_);
    const auto held = held_.find(path);
    if (held == held_.end() || !(held->second.stamp == stamp)) return std::nullopt;
    return held->second;
  }
  void keep(const std::filesystem::path& path, Held held) {
    std::lock_guard guard(lock_);
    if (!held.stamp.exists) {
      held_.erase(path);
      return;
    }
    held_[path] = std::move(held);
  }

 private:
  std::mutex lock_;
  std::map<std::filesystem::path, Held> held_;
};

}  // namespace orbanite
