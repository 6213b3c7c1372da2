// Kyber-768 parameters (round 3).
#pragma once

#include <cstddef>
#include <cstdint>

namespace orbanite::kyber {

// Sizes shared by the portable and AVX2 code; the per-polynomial byte counts are literals worked
// out for kN = 256 and do not follow a change to it.
inline constexpr int kN = 256;
inline constexpr int kQ = 3329;
inline constexpr int kK = 3;
inline constexpr int kEta = 2;  // eta1 = eta2 = 2 for k = 3
// A message holds one bit a coefficient, so 8 * 32 must equal kN.
inline constexpr std::size_t kSymBytes = 32;

inline constexpr std::size_t kPolyBytes = 384;                      // 12 bits a coefficient
inline constexpr std::size_t kPolyVecBytes = kK * kPolyBytes;        // 1,152
inline constexpr std::size_t kPolyCompressedBytes = 128;             // dv = 4
// 256 * 10 / 8 = 320 bytes a polynomial, 960 in all.
inline constexpr std::size_t kPolyVecCompressedBytes = kK * 320;     // du = 10
inline constexpr std::size_t kCpaPublicKeyBytes = kPolyVecBytes + kSymBytes;
inline constexpr std::size_t kCpaSecretKeyBytes = kPolyVecBytes;
// 960 + 128 = 1,088 bytes.
inline constexpr std::size_t kCpaCiphertextBytes = kPolyVecCompressedBytes + kPolyCompressedBytes;

}  // namespace orbanite::kyber
