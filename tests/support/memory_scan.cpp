/*
 * Searches the process's own memory for byte patterns that callers hand over in masked form.
 * mask() xors a pattern with kMask. find_in_memory() then walks the mappings in /proc/self/maps,
 * copies the private writable ones chunk by chunk through /proc/self/mem, and calls matches_at()
 * wherever a needle's first byte turns up. The plain pattern is never assembled, since a full copy
 * would itself be found by the scan.
 */
#include "tests/support/memory_scan.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

namespace orbanite::testing {
namespace {

// Unmasks one memory byte at a time for the comparison. The caller must leave needle.masked.size()
// readable bytes from `memory`, as no length is checked here.
bool matches_at(const std::uint8_t* memory, const MaskedNeedle& needle) {
  for (std::size_t k = 0; k < needle.masked.size(); ++k)
    if ((memory[k] ^ kMask) != needle.masked[k]) return false;
  return true;
}

}  // namespace

MaskedNeedle mask(std::string name, const std::uint8_t* bytes, std::size_t size) {
  MaskedNeedle needle{std::move(name), {}};
  needle.masked.reserve(size);
  for (std::size_t i = 0; i < size; ++i) needle.masked.push_back(bytes[i] ^ kMask);
  return needle;
}

std::vector<std::string> find_in_memory(const std::vector<MaskedNeedle>& needles) {
  std::vector<std::string> found;
  std::ifstream maps("/proc/self/maps");
  const int memory = ::open("/proc/self/mem", O_RDONLY);
  if (memory < 0) {
    // This entry stands in for a hit, so a test that expects an empty result fails instead of
    // passing with nothing scanned.
    found.push_back("/proc/self/mem unreadable");
    return found;
  }
  std::vector<std::uint8_t> chunk(std::size_t{1} << 20);
  constexpr std::size_t kOverlap = 256;
  std::string line;
  while (std::getline(maps, line)) {
    std::istringstream fields(line);
    std::string range, permissions, offset, device, inode, path;
    fields >> range >> permissions >> offset >> device >> inode;
    // The rest of the line is taken whole because a path may hold spaces; for an anonymous mapping
    // it stays empty.
    std::getline(fields >> std::ws, path);
    if (permissions.size() < 4 || permissions[0] != 'r' || permissions[1] != 'w' || permissions[3] != 'p') continue;
    if (!path.empty() && path != "[heap]" && path != "[stack]" && path.rfind("[anon", 0) != 0) continue;
    const std::uintptr_t start = std::stoull(range.substr(0, range.find('-')), nullptr, 16);
    const std::uintptr_t end = std::stoull(range.substr(range.find('-') + 1), nullptr, 16);
    if (end - start > (std::uintptr_t{1} << 30)) continue;  // sanitizer shadow and reserves
    for (std::uintptr_t at = start; at < end;) {
      const std::size_t want = std::min<std::uintptr_t>(chunk.size(), end - at);
      const ssize_t got = ::pread(memory, chunk.data(), want, static_cast<off_t>(at));
      // A failed read gives up this mapping and goes on with the next one.
      if (got <= 0) break;
      const auto size = static_cast<std::size_t>(got);
      for (const auto& needle : needles) {
        if (size < needle.masked.size()) continue;
        const int first = needle.masked[0] ^ kMask;  // one byte alone says nothing
        const std::uint8_t* const last = chunk.data() + size - needle.masked.size();
        for (const std::uint8_t* p = chunk.data(); p <= last; ++p) {
          p = static_cast<const std::uint8_t*>(std::memchr(p, first, static_cast<std::size_t>(last - p) + 1));
          if (p == nullptr) break;
          if (matches_at(p, needle)) {
            std::ostringstream where;
            where << needle.name << " at 0x" << std::hex << (at + static_cast<std::uintptr_t>(p - chunk.data()))
                  << " in " << line;
            found.push_back(where.str());
          }
        }
      }
      // Full chunks overlap so that a needle lying across a chunk boundary is seen whole in the
      // next read: with 1048576 bytes read, the position moves by 1048320. This covers needles of
      // up to 257 bytes; a match inside the overlap is listed twice.
      at += size > kOverlap && size == want && at + size < end ? size - kOverlap : size;
    }
  }
  ::close(memory);
  std::fill(chunk.begin(), chunk.end(), 0);
  return found;
}

}  // namespace orbanite::testing
