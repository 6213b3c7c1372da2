// Looks for known bytes in the process's own writable memory (heap, thread
// stacks, anonymous mappings): for tests that show a secret is gone. The
// test must not hold the text it looks for, so each needle is kept masked
// and unmasked byte by byte while comparing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orbanite::testing {

inline constexpr std::uint8_t kMask = 0x5a;

struct MaskedNeedle {
  std::string name;
  std::vector<std::uint8_t> masked;  // each byte xor kMask
};

MaskedNeedle mask(std::string name, const std::uint8_t* bytes, std::size_t size);

// One line per place a needle was found: its name, address and mapping.
// Memory is read through /proc/self/mem, so nothing here touches memory the
// sanitizers guard; mappings above 1 GiB (sanitizer shadows) are skipped.
std::vector<std::string> find_in_memory(const std::vector<MaskedNeedle>& needles);

}  // namespace orbanite::testing
