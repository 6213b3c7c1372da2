// Modular reductions modulo q = 3329 on signed 16-bit coefficients, without
// branches or divisions (constant time).
#pragma once

#include <cstdint>

#include "primitives/kyber/params.h"

namespace orbanite::kyber {

inline constexpr std::int32_t kQInv = -3327;  // q^-1 mod 2^16, signed

// a * 2^-16 mod q, in (-q, q), for |a| < q * 2^15.
inline std::int16_t montgomery_reduce(std::int32_t a) {
  const std::int16_t t = static_cast<std::int16_t>(static_cast<std::int16_t>(a) * kQInv);
  return static_cast<std::int16_t>((a - static_cast<std::int32_t>(t) * kQ) >> 16);
}

// The representative of a mod q in about [-q/2, q/2].
inline std::int16_t barrett_reduce(std::int16_t a) {
  constexpr std::int32_t v = ((1 << 26) + kQ / 2) / kQ;
  const std::int32_t t = ((v * a + (1 << 25)) >> 26) * kQ;
  return static_cast<std::int16_t>(a - t);
}

// a * b * 2^-16 mod q, in (-q, q). Written with the high and low halves of
// 16-bit products (the low halves of a * b and t * q are equal, so the high
// halves subtract exactly), which compilers map onto vector multiplies.
inline std::int16_t fqmul(std::int16_t a, std::int16_t b) {
  const std::int32_t product = static_cast<std::int32_t>(a) * b;
  const std::int16_t t = static_cast<std::int16_t>(static_cast<std::int16_t>(product) * kQInv);
  return static_cast<std::int16_t>((product >> 16) - ((static_cast<std::int32_t>(t) * kQ) >> 16));
}

// Maps a value in (-q, q) to [0, q).
inline std::uint16_t to_unsigned(std::int16_t a) {
  return static_cast<std::uint16_t>(a + ((a >> 15) & kQ));
}

}  // namespace orbanite::kyber
