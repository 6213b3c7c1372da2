/*
 * Reduces stat results to comparable stamps; the path overload follows symbolic links.
 */
#include "wallet/files/file_stamp.h"

namespace orbanite {

FileStamp file_stamp(const struct stat& info) {
  return {true, static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
          static_cast<std::uint64_t>(info.st_size),
          std::int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec};
}

FileStamp file_stamp(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {};
  return file_stamp(info);
}

bool file_unchanged(const std::filesystem::path& path, const FileStamp& seen) {
  // Two empty stamps compare equal, so without the exists test a file missing both times would
  // count as unchanged.
  return seen.exists && file_stamp(path) == seen;
}

}  // namespace orbanite
