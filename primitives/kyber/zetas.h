// The powers of zeta = 17 the transforms multiply by, shared by the portable
// and the AVX2 code.
#pragma once

#include <array>
#include <cstdint>

#include "primitives/kyber/params.h"

namespace orbanite::kyber {

constexpr int bit_reverse7(int i) {
  int r = 0;
  for (int b = 0; b < 7; ++b) r |= ((i >> b) & 1) << (6 - b);
  return r;
}

// zetas[i] = 17^brv7(i) * 2^16 mod q, centred.
constexpr std::array<std::int16_t, 128> make_zetas() {
  std::array<std::int16_t, 128> zetas{};
  for (int i = 0; i < 128; ++i) {
    std::int64_t z = 1;
    for (int e = 0; e < bit_reverse7(i); ++e) z = z * 17 % kQ;
    z = z * 65536 % kQ;
    if (z > kQ / 2) z -= kQ;
    zetas[i] = static_cast<std::int16_t>(z);
  }
  return zetas;
}

inline constexpr std::array<std::int16_t, 128> kZetas = make_zetas();
static_assert(kZetas[1] == -758, "zeta^64 in Montgomery form");

// 2^32 / 128 mod q: undoes the 128 of the inverse and multiplies in 2^16.
inline constexpr std::int16_t kInverseScale = 1441;

}  // namespace orbanite::kyber
