#include "wallet/files/atomic_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "wallet/error/app_error.h"
#include "wallet/files/file_lock.h"

namespace orbanite {

namespace {

// The writer builds names from these parts and the sweep recognises them by the same parts, so a
// change here also decides which leftovers are found.
constexpr std::string_view kTemporaryPrefix = ".orbanite-";
constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::size_t kTemporaryRandomChars = 6;  // mkstemps' XXXXXX

// Reads errno, so it has to run before another system call can overwrite the failing call's
// number.
std::error_code last_error() { return {errno, std::system_category()}; }

// Closes a descriptor when it goes out of scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  // Not copyable: two owners would close the same number twice, and the second close could hit a
  // descriptor opened in between.
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

 private:
  int fd_;
};

// Writes every byte, retrying short and interrupted writes.
bool write_all(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // Moves past what was accepted: if 4096 of 10000 bytes were taken, the next call offers the
    // remaining 5904.
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

std::error_code sync_folder(const std::filesystem::path& folder) {
  FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return last_error();
  // EINVAL means this file system cannot sync a folder, which is not counted as a failure.
  if (::fsync(fd.get()) != 0 && errno != EINVAL) return last_error();
  return {};
}

}  // namespace

FileStatus rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  // Only an unsupported flag or call goes on to the link() fallback; an existing target returns
  // EEXIST from here. In the fallback the file has both names for a moment, until the old one is
  // unlinked.
  if (errno != EINVAL && errno != ENOSYS) return FileStatus(last_error());
  // File systems without the flag: link() refuses an existing target too.
  if (::link(from.c_str(), to.c_str()) != 0) return FileStatus(last_error());
  ::unlink(from.c_str());
  return {};
}

namespace {

enum class Target { Replace, MustBeAbsent };

std::error_code write_through_temporary(const std::filesystem::path& path, ByteView content, mode_t mode,
                                        Target target) {
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  // A short fixed-length name, so the temporary file fits wherever the target
  // fits; the leading dot keeps it out of the wallet list.
  std::string temp = (folder / (std::string(kTemporaryPrefix) + "XXXXXX" + std::string(kTemporarySuffix))).string();
  FileDescriptor fd(::mkstemps(temp.data(), static_cast<int>(kTemporarySuffix.size())));
  if (!fd.valid()) return last_error();
  // Held until the temporary name is gone: the sweep of stale temporaries
  // leaves a locked file alone.
  (void)lock_exclusive(fd.get(), LockWait::kYes);

  std::error_code error;
  if (::fchmod(fd.get(), mode) != 0 || !write_all(fd.get(), content.data(), content.size()) || ::fsync(fd.get()) != 0) {
    error = last_error();
  }
  if (!error) {
    if (target == Target::Replace) {
      if (::rename(temp.c_str(), path.c_str()) != 0) error = last_error();
    } else {
      error = rename_no_replace(temp, path).error();
    }
  }
  if (error) {
    ::unlink(temp.c_str());
    return error;
  }
  return sync_folder(folder);
}

}  // namespace

FileStatus write_file_atomically(const std::filesystem::path& path, ByteView content, mode_t mode) {
  return FileStatus(write_through_temporary(path, content, mode, Target::Replace));
}

FileStatus create_file_atomically(const std::filesystem::path& path, ByteView content, mode_t mode) {
  return FileStatus(write_through_temporary(path, content, mode, Target::MustBeAbsent));
}

FileStatus write_file_atomically(const std::filesystem::path& path, std::string_view content, mode_t mode) {
  return write_file_atomically(path, as_bytes(content), mode);
}

FileContent read_whole_file(const std::filesystem::path& path, std::size_t max_bytes) {
  // Without blocking: opening a FIFO for reading would wait for a writer.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd.valid()) return FileContent(last_error());
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return FileContent(last_error());
  // A folder can be opened read-only without an error, so it is this test that turns it away,
  // along with FIFOs and devices.
  if (!S_ISREG(info.st_mode)) return FileContent(std::make_error_code(std::errc::invalid_argument));
  if (info.st_size < 0 || static_cast<std::uintmax_t>(info.st_size) > max_bytes)
    return FileContent(std::make_error_code(std::errc::file_too_large));

  std::string content;
  // Sized once, so that no reallocation leaves a copy behind (the
  // swap-secrets file passes through here). A file that grows while it is
  // read is still refused beyond the limit.
  content.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[16384];
  std::error_code error;
  for (;;) {
    ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      error = last_error();
      break;
    }
    if (got == 0) break;
    // The content never exceeds the limit, so the subtraction cannot wrap. With a limit of 1024
    // and 1000 bytes held, a read of 24 is accepted and one of 25 is refused.
    if (static_cast<std::size_t>(got) > max_bytes - content.size()) {
      error = std::make_error_code(std::errc::file_too_large);
      break;
    }
    content.append(buffer, static_cast<std::size_t>(got));
  }
  // Wiped on success and on failure alike, since the last chunk read may contain secrets; a
  // partial content is wiped below too.
  secure_wipe(buffer, sizeof buffer);
  if (error) {
    secure_wipe(content);
    return FileContent(error);
  }
  return FileContent(std::move(content));
}

bool is_refused_file(const std::error_code& error) {
  return error == std::errc::invalid_argument || error == std::errc::file_too_large;
}

Result<void> write_text_file(const std::filesystem::path& path, std::string_view content, mode_t mode) {
  if (FileStatus written = write_file_atomically(path, content, mode); !written)
    return fail(os_error_text(written.error()));
  return {};
}

bool is_temporary_file_name(std::string_view name) {
  // The length is 10 + 6 + 4 = 20, so ".orbanite-a1B2c3.tmp" passes and a name with seven middle
  // characters does not. The exact size also keeps prefix and suffix from overlapping.
  if (name.size() != kTemporaryPrefix.size() + kTemporaryRandomChars + kTemporarySuffix.size()) return false;
  if (!name.starts_with(kTemporaryPrefix) || !name.ends_with(kTemporarySuffix)) return false;
  for (const char c : name.substr(kTemporaryPrefix.size(), kTemporaryRandomChars)) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum) return false;
  }
  return true;
}

void sweep_stale_temporaries(const std::filesystem::path& folder) {
  FileDescriptor folder_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder_fd.valid()) return;
  DIR* entries = ::fdopendir(::dup(folder_fd.get()));
  if (entries == nullptr) return;
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(entries)) {
    if (is_temporary_file_name(entry->d_name)) names.emplace_back(entry->d_name);
  }
  ::closedir(entries);
  for (const std::string& name : names) {
    FileDescriptor fd(
        ::openat(folder_fd.get(), name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (!fd.valid()) continue;  // gone, or a link
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) continue;
    // A writer alive holds the lock until its temporary is renamed away.
    if (lock_exclusive(fd.get(), LockWait::kNo)) continue;
    // Still the same file under that name: not renamed into place meanwhile.
    struct stat named {};
    if (::fstatat(folder_fd.get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_dev != opened.st_dev ||
        named.st_ino != opened.st_ino)
      continue;
    ::unlinkat(folder_fd.get(), name.c_str(), 0);
  }
}

void narrow_to_owner(const std::filesystem::path& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  if (!fd.valid()) return;
  struct stat info {};
  // Checked on the open descriptor, so the file tested is the one whose mode is changed.
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::getuid()) return;
  // Acts only when group or others have some access, and keeps the owner's bits: 0644 becomes 0600
  // and 0750 becomes 0700.
  if ((info.st_mode & 077) != 0) ::fchmod(fd.get(), info.st_mode & 0700);
}

}  // namespace orbanite
