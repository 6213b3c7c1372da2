// The one way every file of the wallet is written: a temporary file in the
// target's own folder, flushed to disk, renamed over the target, then the
// folder flushed so the rename itself survives a crash. A reader sees the old
// content or the new, never a torn file.
#pragma once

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

// Replaces `path` with `content`, the file getting `mode` (exactly, whatever
// the process's file-creation mask). Gives the system error, empty on success;
// on failure the target is unchanged and no temporary file is left behind.
[[nodiscard]] std::error_code write_file_atomically(const std::filesystem::path& path, ByteView content,
                                                    mode_t mode = kPrivateFileMode);
[[nodiscard]] std::error_code write_file_atomically(const std::filesystem::path& path, std::string_view content,
                                                    mode_t mode = kPrivateFileMode);

// As write_file_atomically, but only when `path` does not exist yet: fails
// with EEXIST (file_exists) instead of replacing it, with no window between
// the check and the creation. For files that must never be overwritten
// without the user's consent (a new wallet's vault).
[[nodiscard]] std::error_code create_file_atomically(const std::filesystem::path& path, ByteView content,
                                                     mode_t mode = kPrivateFileMode);

// Renames `from` to `to` unless `to` exists (EEXIST then); nothing is ever
// replaced.
[[nodiscard]] std::error_code rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// The whole file. Gives the system error, empty on success.
[[nodiscard]] std::error_code read_whole_file(const std::filesystem::path& path, std::string& content);

// The same two as text results; the failure text is "{description} (os error {number})".
Result<void> write_text_file(const std::filesystem::path& path, std::string_view content,
                             mode_t mode = kPrivateFileMode);
Result<std::string> read_text_file(const std::filesystem::path& path);

}  // namespace orbanite
