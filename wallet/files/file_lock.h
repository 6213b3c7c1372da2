// Exclusive advisory locks (flock) that the wallet's processes and threads
// share. Each holder opens a descriptor of its own, so two threads of one
// process exclude each other just as two processes do; closing the
// descriptor, or the process ending, releases the lock.
#pragma once

#include <filesystem>
#include <system_error>

#include "primitives/common/result.h"

namespace orbanite {

enum class LockWait : bool { kNo, kYes };

// An exclusive flock on an open descriptor, interrupted waits resumed. With
// LockWait::kNo it fails at once (EWOULDBLOCK) while another holds it.
std::error_code lock_exclusive(int fd, LockWait wait);

// An exclusive lock held for the life of the object.
class [[nodiscard]] ExclusiveLock {
 public:
  // Waits for the lock of the folder itself.
  static Expected<ExclusiveLock, std::error_code> on_folder(const std::filesystem::path& folder);
  // Waits for the lock of the lock file `path`, created owner-only when
  // missing. A symbolic link or anything but a regular file there is refused.
  static Expected<ExclusiveLock, std::error_code> on_file(const std::filesystem::path& path);

  ExclusiveLock(ExclusiveLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  ExclusiveLock& operator=(ExclusiveLock&& other) noexcept;
  ExclusiveLock(const ExclusiveLock&) = delete;
  ExclusiveLock& operator=(const ExclusiveLock&) = delete;
  ~ExclusiveLock();

 private:
  explicit ExclusiveLock(int fd) : fd_(fd) {}
  static Expected<ExclusiveLock, std::error_code> lock_opened(int fd);
  int fd_ = -1;
};

}  // namespace orbanite
