// The one way every file of the wallet is written: a temporary file in the
// target's own folder, flushed to disk, renamed over the target, then the
// folder flushed so the rename itself survives a crash. A reader sees the old
// content or the new, never a torn file.
//
// And the one way every file of the wallet is read: without blocking on what
// is not a regular file (a FIFO, a device) and within a size fitting the
// file's kind, so a hostile file can neither hang a reader nor fill memory.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <system_error>

#include "primitives/common/bytes.h"
#include "primitives/common/result.h"

namespace orbanite {

// Owner-only: the wallet's files hold keys, secrets and balances.
inline constexpr mode_t kPrivateFileMode = 0600;
inline constexpr mode_t kPrivateFolderMode = 0700;

// The largest file of each kind that is read. A vault holds one wallet's
// keys (under 8 KiB); the index file one number; the scan cache and the swap
// files grow with use; the chain file holds the whole chain.
inline constexpr std::size_t kMaxVaultFileBytes = std::size_t{64} << 10;
inline constexpr std::size_t kMaxWotsIndexFileBytes = 1024;
inline constexpr std::size_t kMaxScanCacheFileBytes = std::size_t{256} << 20;
inline constexpr std::size_t kMaxSwapFileBytes = std::size_t{64} << 20;
inline constexpr std::size_t kMaxChainFileBytes = std::size_t{4} << 30;

// The outcome of a file operation: ok(), or the system error that stopped it.
class [[nodiscard]] FileStatus {
 public:
  FileStatus() = default;
  explicit FileStatus(std::error_code error) : error_(error) {}
  bool ok() const { return !error_; }
  explicit operator bool() const { return ok(); }
  const std::error_code& error() const { return error_; }

 private:
  std::error_code error_;
};

// The content of a file, or the system error that stopped the read.
using FileContent = Expected<std::string, std::error_code>;

// Replaces `path` with `content`, the file getting `mode` (exactly, whatever
// the process's file-creation mask). On failure the target is unchanged and
// no temporary file is left behind.
FileStatus write_file_atomically(const std::filesystem::path& path, ByteView content, mode_t mode = kPrivateFileMode);
FileStatus write_file_atomically(const std::filesystem::path& path, std::string_view content,
                                 mode_t mode = kPrivateFileMode);

// As write_file_atomically, but only when `path` does not exist yet: fails
// with EEXIST (file_exists) instead of replacing it, with no window between
// the check and the creation. For files that must never be overwritten
// without the user's consent (a new wallet's vault).
FileStatus create_file_atomically(const std::filesystem::path& path, ByteView content, mode_t mode = kPrivateFileMode);

// Renames `from` to `to` unless `to` exists (EEXIST then); nothing is ever
// replaced.
FileStatus rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// The whole file, when it is a regular file of at most `max_bytes`. A FIFO,
// a device or a folder fails at once with EINVAL (invalid_argument), a larger
// file with EFBIG (file_too_large), without reading it.
FileContent read_whole_file(const std::filesystem::path& path, std::size_t max_bytes);

// True for the two refusals above: the file is there but is no file of the
// wallet's.
bool is_refused_file(const std::error_code& error);

// The same two as text results; the failure text is "{description} (os error {number})".
Result<void> write_text_file(const std::filesystem::path& path, std::string_view content,
                             mode_t mode = kPrivateFileMode);

// True for the names the writer gives its temporary files (".orbanite-XXXXXX.tmp").
bool is_temporary_file_name(std::string_view file_name);

// Removes the temporary files of `folder` that no writer holds any more (left
// by a process killed mid-write). Symbolic links and other names are left
// alone; a write in progress, in this process or another, keeps its file.
void sweep_stale_temporaries(const std::filesystem::path& folder);

// Narrows a regular file of this user's to owner-only access. A symbolic
// link, and whatever it points to, is left alone.
void narrow_to_owner(const std::filesystem::path& path);

}  // namespace orbanite
