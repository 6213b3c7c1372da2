#include "wallet/files/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "wallet/error/app_error.h"

namespace orbanite {

namespace {

std::error_code last_error() { return {errno, std::system_category()}; }

// Writes every byte, retrying short and interrupted writes.
bool write_all(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

std::error_code sync_folder(const std::filesystem::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return last_error();
  std::error_code error;
  if (::fsync(fd) != 0 && errno != EINVAL) error = last_error();
  ::close(fd);
  return error;
}

}  // namespace

std::error_code rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (errno != EINVAL && errno != ENOSYS) return last_error();
  // File systems without the flag: link() refuses an existing target too.
  if (::link(from.c_str(), to.c_str()) != 0) return last_error();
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
  std::string temp = (folder / ".orbanite-XXXXXX.tmp").string();
  int fd = ::mkstemps(temp.data(), 4);
  if (fd < 0) return last_error();

  std::error_code error;
  if (::fchmod(fd, mode) != 0 || !write_all(fd, content.data(), content.size()) || ::fsync(fd) != 0) {
    error = last_error();
  }
  if (::close(fd) != 0 && !error) error = last_error();
  if (!error) {
    if (target == Target::Replace) {
      if (::rename(temp.c_str(), path.c_str()) != 0) error = last_error();
    } else {
      error = rename_no_replace(temp, path);
    }
  }
  if (error) {
    ::unlink(temp.c_str());
    return error;
  }
  return sync_folder(folder);
}

}  // namespace

std::error_code write_file_atomically(const std::filesystem::path& path, ByteView content, mode_t mode) {
  return write_through_temporary(path, content, mode, Target::Replace);
}

std::error_code create_file_atomically(const std::filesystem::path& path, ByteView content, mode_t mode) {
  return write_through_temporary(path, content, mode, Target::MustBeAbsent);
}

std::error_code write_file_atomically(const std::filesystem::path& path, std::string_view content, mode_t mode) {
  return write_file_atomically(path, as_bytes(content), mode);
}

std::error_code read_whole_file(const std::filesystem::path& path, std::string& content) {
  content.clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return last_error();
  std::error_code error;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && info.st_size > 0) content.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[16384];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      error = last_error();
      break;
    }
    if (got == 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  secure_wipe(buffer, sizeof buffer);  // the swap-secrets file passes through here
  if (error) content.clear();
  return error;
}

Result<void> write_text_file(const std::filesystem::path& path, std::string_view content, mode_t mode) {
  if (std::error_code error = write_file_atomically(path, content, mode)) return fail(os_error_text(error));
  return {};
}

Result<std::string> read_text_file(const std::filesystem::path& path) {
  std::string content;
  if (std::error_code error = read_whole_file(path, content)) return fail(os_error_text(error));
  return content;
}

}  // namespace orbanite
