// Register-level helpers of the AVX2 kernels: 16 coefficients a register,
// Montgomery and Barrett reduction lane by lane. Only for files of the AVX2
// path; every function carries the AVX2 target itself.
#pragma once

#include "primitives/kyber/backend.h"

#if ORBANITE_KYBER_AVX2

#include <immintrin.h>

#include <cstdint>

#include "primitives/kyber/params.h"
#include "primitives/kyber/reduce.h"

#define ORBANITE_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline
// Loops over registers are unrolled completely, so that every register index
// and table entry is a constant and the polynomial stays in registers.
#define ORBANITE_UNROLL _Pragma("GCC unroll 16")

namespace orbanite::kyber::avx2 {

using Vec = __m256i;

ORBANITE_AVX2_INLINE Vec load(const std::int16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const Vec*>(p)); }
ORBANITE_AVX2_INLINE void store(std::int16_t* p, Vec v) { _mm256_storeu_si256(reinterpret_cast<Vec*>(p), v); }
ORBANITE_AVX2_INLINE Vec splat(std::int16_t v) { return _mm256_set1_epi16(v); }

// z * q^-1 mod 2^16: the second factor of a Montgomery product by z.
constexpr std::int16_t times_qinv(std::int16_t z) { return static_cast<std::int16_t>(z * kQInv); }

// a * z * 2^-16 mod q in (-q, q), with zq = times_qinv(z) lane by lane;
// the same value as the scalar fqmul().
ORBANITE_AVX2_INLINE Vec fqmul(Vec a, Vec z, Vec zq) {
  const Vec high = _mm256_mulhi_epi16(a, z);
  const Vec t = _mm256_mullo_epi16(a, zq);
  return _mm256_sub_epi16(high, _mm256_mulhi_epi16(t, splat(kQ)));
}

// a * b * 2^-16 mod q for two variable factors, |a * b| < q * 2^15.
ORBANITE_AVX2_INLINE Vec fqmul(Vec a, Vec b) {
  const Vec high = _mm256_mulhi_epi16(a, b);
  const Vec t = _mm256_mullo_epi16(_mm256_mullo_epi16(a, b), splat(static_cast<std::int16_t>(kQInv)));
  return _mm256_sub_epi16(high, _mm256_mulhi_epi16(t, splat(kQ)));
}

// The same value as the scalar barrett_reduce(): a - round(a * v / 2^26) * q,
// the rounding shift of the high half done by mulhrs with 2^5.
ORBANITE_AVX2_INLINE Vec barrett(Vec a) {
  constexpr std::int16_t v = ((1 << 26) + kQ / 2) / kQ;
  const Vec t = _mm256_mulhrs_epi16(_mm256_mulhi_epi16(a, splat(v)), splat(1 << 5));
  return _mm256_sub_epi16(a, _mm256_mullo_epi16(t, splat(kQ)));
}

// (-q, q) to [0, q).
ORBANITE_AVX2_INLINE Vec to_unsigned(Vec a) {
  return _mm256_add_epi16(a, _mm256_and_si256(_mm256_srai_epi16(a, 15), splat(kQ)));
}

ORBANITE_AVX2_INLINE __m128i load128(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
ORBANITE_AVX2_INLINE void store128(std::uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Two 16-byte loads as the halves of one register, for 2 * Half bytes at p
// (Half of them a half), reading no byte past them: the upper half is loaded
// so that it ends with the last byte, then shifted down.
template <int Half>
ORBANITE_AVX2_INLINE Vec load_halves_within(const std::uint8_t* p) {
  static_assert(Half >= 8 && Half <= 16);
  const __m128i high = _mm_srli_si128(load128(p + 2 * Half - 16), 16 - Half);
  return _mm256_inserti128_si256(_mm256_castsi128_si256(load128(p)), high, 1);
}

// The 12 bytes of eight 12-bit values at the bottom of each half, unpacked
// into the half's lanes (two values per three bytes, low bits first).
ORBANITE_AVX2_INLINE Vec unpack12(Vec bytes) {
  const Vec spread = _mm256_setr_epi8(0, 1, 1, 2, 3, 4, 4, 5, 6, 7, 7, 8, 9, 10, 10, 11,  //
                                      0, 1, 1, 2, 3, 4, 4, 5, 6, 7, 7, 8, 9, 10, 10, 11);
  const Vec pairs = _mm256_shuffle_epi8(bytes, spread);
  return _mm256_blend_epi16(_mm256_and_si256(pairs, splat(0xfff)), _mm256_srli_epi16(pairs, 4), 0xaa);
}

// Transposes 16 registers of 16 lanes: lane c of register r moves to lane r
// of register c. Its own inverse.
ORBANITE_AVX2_INLINE void transpose16(Vec v[16]) {
  Vec a[16], b[16], c[16];
  ORBANITE_UNROLL
  for (int half = 0; half < 2; ++half) {
    const int base = 8 * half;
    ORBANITE_UNROLL
    for (int i = 0; i < 4; ++i) {
      a[base + 2 * i] = _mm256_unpacklo_epi16(v[base + 2 * i], v[base + 2 * i + 1]);
      a[base + 2 * i + 1] = _mm256_unpackhi_epi16(v[base + 2 * i], v[base + 2 * i + 1]);
    }
    ORBANITE_UNROLL
    for (int i = 0; i < 2; ++i) {
      const int s = base + 4 * i;
      b[s + 0] = _mm256_unpacklo_epi32(a[s + 0], a[s + 2]);
      b[s + 1] = _mm256_unpackhi_epi32(a[s + 0], a[s + 2]);
      b[s + 2] = _mm256_unpacklo_epi32(a[s + 1], a[s + 3]);
      b[s + 3] = _mm256_unpackhi_epi32(a[s + 1], a[s + 3]);
    }
    // c[base + k] holds column k (low 128 bits) and column k + 8 (high
    // 128 bits) of rows base .. base + 7.
    ORBANITE_UNROLL
    for (int i = 0; i < 4; ++i) {
      c[base + 2 * i] = _mm256_unpacklo_epi64(b[base + i], b[base + 4 + i]);
      c[base + 2 * i + 1] = _mm256_unpackhi_epi64(b[base + i], b[base + 4 + i]);
    }
  }
  ORBANITE_UNROLL
  for (int k = 0; k < 8; ++k) {
    v[k] = _mm256_permute2x128_si256(c[k], c[8 + k], 0x20);
    v[k + 8] = _mm256_permute2x128_si256(c[k], c[8 + k], 0x31);
  }
}

}  // namespace orbanite::kyber::avx2

#endif
