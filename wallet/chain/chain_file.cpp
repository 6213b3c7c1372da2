#include "wallet/chain/chain_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "primitives/json/reader.h"
#include "primitives/json/writer.h"
#include "primitives/common/parallel_for.h"
#include "wallet/files/atomic_file.h"

namespace orbanite {
namespace {

constexpr std::size_t kReadBlock = std::size_t{16} << 20;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool write_all_at(int fd, std::string_view bytes, off_t offset) {
  while (!bytes.empty()) {
    const ssize_t written = ::pwrite(fd, bytes.data(), bytes.size(), offset);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
    offset += written;
  }
  return true;
}

// The end of the value that starts at text[start]: a container up to its
// matching close, a string up to its closing quote, any other scalar up to the
// next separator. Nothing when the text ends first (the value is cut, or more
// is still to be read). Only nesting and strings are followed here; the JSON
// reader then reads the value in full.
std::optional<std::size_t> value_end(std::string_view text, std::size_t start) {
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = start; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
        if (depth == 0) return i + 1;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      if (depth == 0) return i;
      if (--depth == 0) return i + 1;
    } else if (depth == 0 && (c == ',' || is_blank(c))) {
      return i;
    }
  }
  // A scalar that runs to the end of the file may have been cut: it counts as torn.
  return std::nullopt;
}

}  // namespace

bool chain_file_unchanged(const std::filesystem::path& path, const ChainFileState& state) {
  return file_unchanged(path, state.stamp);
}

LoadedChain load_chain_file(const std::filesystem::path& path, unsigned threads) {
  // Never blocks on a FIFO or a device put in the file's place, and reads
  // no more than a chain file can hold.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return {};
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<std::uint64_t>(info.st_size) > kMaxChainFileBytes) {
    ::close(fd);
    return {};
  }

  std::string buffer;
  std::size_t pos = 0;              // next unread byte of the buffer
  std::uint64_t buffer_offset = 0;  // file offset of buffer[0]
  bool at_end = false;
  bool read_failed = false;
  bool canonical = true;
  std::vector<std::string_view> pending;  // split, not parsed yet
  std::vector<std::uint64_t> pending_ends;
  std::uint64_t last_entry_end = 0;  // file offset past the last complete entry, or past "["
  bool entry_fault = false;
  ChainView view;

  // Parses the values split so far, in parallel; the first that does not
  // read ends the list before it.
  auto flush = [&] {
    if (pending.empty()) return;
    std::vector<std::optional<BlockEntry>> entries(pending.size());
    std::vector<char> same_text(pending.size(), 1);
    parallel_for(
        pending.size(),
        [&](std::size_t i) {
          auto value = json::parse(pending[i]);
          if (!value) return;
          same_text[i] = json::to_text(*value) == pending[i];
          entries[i].emplace(std::move(value).value());
        },
        threads, 4);
    std::vector<BlockEntry> good;
    good.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size() && !entry_fault; ++i) {
      if (!entries[i]) {
        entry_fault = true;
        break;
      }
      canonical = canonical && same_text[i];
      good.push_back(std::move(*entries[i]));
      last_entry_end = pending_ends[i];
    }
    view = view.appended(std::move(good));
    pending.clear();
    pending_ends.clear();
  };
  // Reads the next block after the unread part; false at the end.
  auto read_block = [&]() -> bool {
    if (at_end) return false;
    flush();  // the split values view into the buffer
    buffer.erase(0, pos);
    buffer_offset += pos;
    pos = 0;
    const std::size_t kept = buffer.size();
    buffer.resize(kept + kReadBlock);
    ssize_t got;
    do {
      got = ::read(fd, buffer.data() + kept, kReadBlock);
    } while (got < 0 && errno == EINTR);
    buffer.resize(kept + static_cast<std::size_t>(got > 0 ? got : 0));
    if (got <= 0) {
      read_failed = got < 0;
      at_end = true;
      return false;
    }
    return true;
  };
  // At least one unread byte at `pos`; false at the end.
  auto more = [&]() -> bool {
    while (pos >= buffer.size())
      if (!read_block()) return false;
    return true;
  };
  auto skip_blanks = [&]() -> bool {
    for (;;) {
      if (!more()) return false;
      if (!is_blank(buffer[pos])) return true;
      canonical = false;
      ++pos;
    }
  };

  enum class Outcome { Closed, Torn, NotArray };
  Outcome outcome = Outcome::Torn;
  if (!skip_blanks() || buffer[pos] != '[') {
    outcome = Outcome::NotArray;
  } else {
    ++pos;
    last_entry_end = buffer_offset + pos;
    bool first = true;
    for (;;) {
      if (entry_fault || !skip_blanks()) break;
      if (buffer[pos] == ']' && first) {
        ++pos;
        outcome = Outcome::Closed;
        break;
      }
      if (!first) {
        if (buffer[pos] == ']') {
          ++pos;
          outcome = Outcome::Closed;
          break;
        }
        if (buffer[pos] != ',') break;
        ++pos;
        if (!skip_blanks()) break;
      }
      // The value may run past the block read so far: read on until it ends.
      std::optional<std::size_t> end;
      while (!(end = value_end(buffer, pos)) && read_block()) {
      }
      if (!end || *end == pos) break;
      pending.emplace_back(buffer.data() + pos, *end - pos);
      pending_ends.push_back(buffer_offset + *end);
      pos = *end;
      first = false;
    }
  }
  flush();
  if (outcome == Outcome::Closed && !entry_fault) {
    // Only blanks may follow the closing bracket.
    while (more()) {
      if (!is_blank(buffer[pos])) {
        outcome = Outcome::Torn;
        break;
      }
      canonical = false;
      ++pos;
    }
  } else if (outcome == Outcome::Closed) {
    outcome = Outcome::Torn;
  }
  ::close(fd);
  if (read_failed) return {};

  LoadedChain loaded;
  if (outcome == Outcome::NotArray) return loaded;
  loaded.view = std::move(view);
  if (outcome == Outcome::Closed) {
    loaded.file.in_step = canonical;
    loaded.file.stamp = file_stamp(info);
    return loaded;
  }

  // A torn tail: keep the complete entries and close the array after them.
  loaded.repaired = true;
  const int out = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (out < 0) return loaded;
  const bool cut = ::ftruncate(out, static_cast<off_t>(last_entry_end)) == 0 &&
                   write_all_at(out, "]", static_cast<off_t>(last_entry_end)) && ::fsync(out) == 0;
  struct stat after {};
  const bool seen = ::fstat(out, &after) == 0;
  ::close(out);
  if (cut && seen) {
    loaded.file.in_step = canonical;
    loaded.file.stamp = file_stamp(after);
  }
  return loaded;
}

std::uint64_t store_chain_entries(const std::filesystem::path& path, ChainFileState& state, const ChainView& after,
                                  std::span<const BlockEntry> added) {
  if (added.empty()) return 0;
  if (state.in_step && chain_file_unchanged(path, state) && state.stamp.size >= 2) {
    // ",e1,...,ek]" over the closing bracket; no comma after "[".
    json::Writer out;
    std::string tail;
    for (const BlockEntry& entry : added) {
      json::write_value(out, entry.json());
    }
    tail = std::move(out).finish();  // "e1,e2,...": the writer separates the values
    const bool list_was_empty = after.size() == added.size();
    if (!list_was_empty) tail.insert(tail.begin(), ',');
    tail.push_back(']');
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
      const bool ok = write_all_at(fd, tail, static_cast<off_t>(state.stamp.size - 1)) && ::fsync(fd) == 0;
      struct stat info {};
      const bool seen = ::fstat(fd, &info) == 0;
      ::close(fd);
      if (ok && seen) {
        state.stamp = file_stamp(info);
        return tail.size();
      }
    }
    state.in_step = false;
  }
  // Out of step: the whole list, replacing whatever is there.
  const std::string text = after.to_json();
  state.in_step = false;
  if (!write_file_atomically(path, text).ok()) return 0;  // the file is as it was
  state.stamp = file_stamp(path);
  state.in_step = state.stamp.exists;
  return text.size();
}

}  // namespace orbanite
