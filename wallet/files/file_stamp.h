// A file as it was last seen: which file it is (device and inode), its size
// and its modification time. The wallet's writers replace a file by renaming
// a new one over it or append to it, and either gives a new stamp, so a copy
// held in memory for a stamp is still the file's content while the stamp is.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>

namespace orbanite {

struct FileStamp {
  bool exists = false;
  std::uint64_t device = 0, inode = 0, size = 0;
  std::int64_t modified_ns = 0;
  bool operator==(const FileStamp&) const = default;
};

FileStamp file_stamp(const struct stat& info);
// The stamp of the file at `path`; the empty stamp when it cannot be seen.
FileStamp file_stamp(const std::filesystem::path& path);

// True when `path` is still the file `seen` stamped; never for a missing file.
bool file_unchanged(const std::filesystem::path& path, const FileStamp& seen);

}  // namespace orbanite
