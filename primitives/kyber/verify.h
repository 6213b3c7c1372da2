// Branch-free comparison and selection for the decapsulation check.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orbanite::kyber {

// Hides a value from the optimiser so that mask arithmetic stays arithmetic.
inline std::uint64_t value_barrier(std::uint64_t v) {
#if defined(__GNUC__) || defined(__clang__)
  __asm__("" : "+r"(v));
#endif
  return v;
}

// 0 when the buffers are equal, 1 otherwise, reading every byte.
inline std::uint64_t differs(const std::uint8_t* a, const std::uint8_t* b, std::size_t length) {
  std::uint64_t acc = 0;
  for (std::size_t i = 0; i < length; ++i) acc |= static_cast<std::uint64_t>(a[i] ^ b[i]);
  return value_barrier(0 - acc) >> 63;
}

// dst = src when select is 1, unchanged when 0.
inline void conditional_copy(std::uint8_t* dst, const std::uint8_t* src, std::size_t length, std::uint64_t select) {
  const auto mask = static_cast<std::uint8_t>(value_barrier(0 - select));
  for (std::size_t i = 0; i < length; ++i) dst[i] = static_cast<std::uint8_t>(dst[i] ^ (mask & (dst[i] ^ src[i])));
}

}  // namespace orbanite::kyber
