/*
 * Opens a folder or a lock file, hands the descriptor to an ExclusiveLock, then waits in flock.
 * The object owns the descriptor before the steps that can still fail, so early returns close it
 * through the destructor.
 */
#include "wallet/files/file_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "wallet/files/atomic_file.h"

namespace orbanite {

std::error_code lock_exclusive(int fd, LockWait wait) {
  const int operation = wait == LockWait::kYes ? LOCK_EX : LOCK_EX | LOCK_NB;
  // Only a wait broken by a signal (EINTR) goes round again; other errors end the loop and are
  // returned.
  while (::flock(fd, operation) != 0) {
    if (errno != EINTR) return {errno, std::system_category()};
  }
  return {};
}

ExclusiveLock& ExclusiveLock::operator=(ExclusiveLock&& other) noexcept {
  if (this != &other) {
    // The lock held until now is released first, since its descriptor would otherwise leak and
    // stay locked.
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

ExclusiveLock::~ExclusiveLock() {
  if (fd_ >= 0) ::close(fd_);
}

Expected<ExclusiveLock, std::error_code> ExclusiveLock::lock_opened(int fd) {
  // errno still comes from the open in on_folder's argument; a call put between them could
  // overwrite it.
  if (fd < 0) return std::error_code(errno, std::system_category());
  ExclusiveLock lock(fd);  // closes the descriptor on every failure below
  if (const std::error_code error = lock_exclusive(fd, LockWait::kYes)) return error;
  return lock;
}

Expected<ExclusiveLock, std::error_code> ExclusiveLock::on_folder(const std::filesystem::path& folder) {
  return lock_opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

Expected<ExclusiveLock, std::error_code> ExclusiveLock::on_file(const std::filesystem::path& path) {
  // Not blocking on a FIFO put there; never following a link out of the folder.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY,
                        kPrivateFileMode);
  if (fd < 0) return std::error_code(errno, std::system_category());
  ExclusiveLock lock(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::error_code(errno, std::system_category());
  // The type is taken from the open descriptor, so replacing the path after the open cannot change
  // the answer.
  if (!S_ISREG(info.st_mode)) return std::make_error_code(std::errc::invalid_argument);
  if (const std::error_code error = lock_exclusive(fd, LockWait::kYes)) return error;
  return lock;
}

}  // namespace orbanite
