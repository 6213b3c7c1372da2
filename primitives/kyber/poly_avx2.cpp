// Encodings, compression, messages and noise, 16 coefficients a register.
// Every rounding is the exact one of the portable code (the tests compare
// all coefficient values). Loaders read no byte past their input; packers
// write through a scratch buffer with room for the last register's spare
// bytes, so no store passes the output's end.
#include "primitives/kyber/avx2.h"

#if ORBANITE_KYBER_AVX2

#include <cstring>

#include "primitives/common/bytes.h"
#include "primitives/kyber/avx2_ops.h"

namespace orbanite::kyber::avx2 {
namespace {

// Eight 12-bit coefficients (values in [0, 2^12)) of each half into 12 bytes
// at the bottom of the half.
ORBANITE_AVX2_INLINE Vec pack12(Vec v) {
  const Vec joined = _mm256_madd_epi16(v, _mm256_set1_epi32(1 | (1 << 28)));  // lo + hi * 4096 in 32 bits
  const Vec gather = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,  //
                                      0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  return _mm256_shuffle_epi8(joined, gather);
}

}  // namespace

ORBANITE_TARGET_AVX2 void poly_to_bytes_ntt(std::uint8_t out[kPolyBytes], const Poly& p) {
  std::uint8_t scratch[kPolyBytes + 16];
  Vec rows[16];
  ORBANITE_UNROLL
  for (int c = 0; c < 16; ++c) rows[c] = load(p.coeffs + 16 * c);
  transpose16(rows);
  ORBANITE_UNROLL
  for (int r = 0; r < 16; ++r) {
    const Vec packed = pack12(to_unsigned(rows[r]));
    store128(scratch + 24 * r, _mm256_castsi256_si128(packed));
    store128(scratch + 24 * r + 12, _mm256_extracti128_si256(packed, 1));
  }
  std::memcpy(out, scratch, kPolyBytes);
  secure_wipe(scratch, sizeof scratch);
}

void polyvec_to_bytes_ntt(std::uint8_t out[kPolyVecBytes], const PolyVec& v) {
  for (int i = 0; i < kK; ++i) poly_to_bytes_ntt(out + kPolyBytes * i, v[i]);
}

ORBANITE_TARGET_AVX2 void polyvec_from_bytes_ntt(PolyVec& v, const std::uint8_t in[kPolyVecBytes]) {
  for (int i = 0; i < kK; ++i) {
    const std::uint8_t* bytes = in + kPolyBytes * i;
    Vec rows[16];
    ORBANITE_UNROLL
    for (int r = 0; r < 16; ++r) rows[r] = unpack12(load_halves_within<12>(bytes + 24 * r));
    transpose16(rows);
    ORBANITE_UNROLL
    for (int c = 0; c < 16; ++c) store(v[i].coeffs + 16 * c, rows[c]);
  }
}

// round(u * 2^10 / q): an estimate from the high half of u * 2^26 / q (off
// by at most one), corrected by the remainder u * 2^10 - k q, which is exact
// in 16-bit arithmetic because it is small.
ORBANITE_AVX2_INLINE Vec compress10(Vec a) {
  const Vec u = to_unsigned(a);
  Vec k = _mm256_mulhrs_epi16(u, splat(10080));
  const Vec remainder = _mm256_sub_epi16(_mm256_slli_epi16(u, 10), _mm256_mullo_epi16(k, splat(kQ)));
  k = _mm256_sub_epi16(k, _mm256_cmpgt_epi16(remainder, splat(kQ / 2)));
  k = _mm256_add_epi16(k, _mm256_cmpgt_epi16(splat(-kQ / 2), remainder));
  return _mm256_and_si256(k, splat(0x3ff));
}

// round(u * 16 / q) mod 16: floor(u * 5040 / 2^16) rounded-shifted by 4.
ORBANITE_AVX2_INLINE Vec compress4(Vec a) {
  const Vec u = to_unsigned(a);
  const Vec k = _mm256_mulhrs_epi16(_mm256_mulhi_epu16(u, splat(5040)), splat(1 << 11));
  return _mm256_and_si256(k, splat(15));
}

ORBANITE_TARGET_AVX2 void polyvec_compress(std::uint8_t out[kPolyVecCompressedBytes], const PolyVec& v) {
  std::uint8_t scratch[kPolyVecCompressedBytes + 16];
  const Vec gather = _mm256_setr_epi8(0, 1, 2, 3, 4, 8, 9, 10, 11, 12, -1, -1, -1, -1, -1, -1,  //
                                      0, 1, 2, 3, 4, 8, 9, 10, 11, 12, -1, -1, -1, -1, -1, -1);
  const Vec low20 = _mm256_set1_epi64x(0xfffff);
  for (int i = 0; i < kK; ++i) {
    for (int g = 0; g < 16; ++g) {
      const Vec k = compress10(load(v[i].coeffs + 16 * g));
      const Vec pairs = _mm256_madd_epi16(k, _mm256_set1_epi32(1 | (1024 << 16)));  // k0 + k1 * 2^10
      // Two 20-bit pairs a 64-bit lane: the upper one moves down to bit 20.
      const Vec quads = _mm256_or_si256(_mm256_and_si256(pairs, low20),
                                        _mm256_andnot_si256(low20, _mm256_srli_epi64(pairs, 12)));
      const Vec packed = _mm256_shuffle_epi8(quads, gather);
      std::uint8_t* dst = scratch + 320 * i + 20 * g;
      store128(dst, _mm256_castsi256_si128(packed));
      store128(dst + 10, _mm256_extracti128_si256(packed, 1));
    }
  }
  std::memcpy(out, scratch, kPolyVecCompressedBytes);
}

ORBANITE_TARGET_AVX2 void polyvec_decompress(PolyVec& v, const std::uint8_t in[kPolyVecCompressedBytes]) {
  // Value j of a half starts at bit 10 j: bytes 5j/4 and the next, shifted
  // right by 2 (j mod 4); the shift is a multiply lifting the value's ten
  // bits to the top of the lane.
  const Vec spread = _mm256_setr_epi8(0, 1, 1, 2, 2, 3, 3, 4, 5, 6, 6, 7, 7, 8, 8, 9,  //
                                      0, 1, 1, 2, 2, 3, 3, 4, 5, 6, 6, 7, 7, 8, 8, 9);
  const Vec lift = _mm256_setr_epi16(64, 16, 4, 1, 64, 16, 4, 1, 64, 16, 4, 1, 64, 16, 4, 1);
  for (int i = 0; i < kK; ++i) {
    const std::uint8_t* bytes = in + 320 * i;
    for (int g = 0; g < 16; ++g) {
      const Vec raw = load_halves_within<10>(bytes + 20 * g);
      const Vec top = _mm256_and_si256(_mm256_mullo_epi16(_mm256_shuffle_epi8(raw, spread), lift), splat(-64));
      // (x q + 512) >> 10 = mulhrs(x << 5, q); top is x << 6 as unsigned.
      store(v[i].coeffs + 16 * g, _mm256_mulhrs_epi16(_mm256_srli_epi16(top, 1), splat(kQ)));
    }
  }
}

ORBANITE_TARGET_AVX2 void poly_compress(std::uint8_t out[kPolyCompressedBytes], const Poly& p) {
  const Vec nibbles = _mm256_set1_epi16(1 | (16 << 8));
  for (int g = 0; g < 4; ++g) {
    Vec k[4];
    for (int j = 0; j < 4; ++j) k[j] = compress4(load(p.coeffs + 64 * g + 16 * j));
    // Bytes in order, then each byte pair joined as low | high << 4.
    const Vec b01 = _mm256_permute4x64_epi64(_mm256_packus_epi16(k[0], k[1]), 0xd8);
    const Vec b23 = _mm256_permute4x64_epi64(_mm256_packus_epi16(k[2], k[3]), 0xd8);
    const Vec joined = _mm256_packus_epi16(_mm256_maddubs_epi16(b01, nibbles), _mm256_maddubs_epi16(b23, nibbles));
    _mm256_storeu_si256(reinterpret_cast<Vec*>(out + 32 * g), _mm256_permute4x64_epi64(joined, 0xd8));
  }
}

ORBANITE_TARGET_AVX2 void poly_decompress(Poly& p, const std::uint8_t in[kPolyCompressedBytes]) {
  const __m128i twice = _mm_setr_epi8(0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7);
  const Vec lift = _mm256_setr_epi16(16, 1, 16, 1, 16, 1, 16, 1, 16, 1, 16, 1, 16, 1, 16, 1);
  for (int g = 0; g < 16; ++g) {
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 8 * g));
    const Vec lanes = _mm256_cvtepu8_epi16(_mm_shuffle_epi8(bytes, twice));
    // Each nibble at bits 4..7, then (x q + 8) >> 4 = mulhrs(x << 11, q).
    const Vec high = _mm256_and_si256(_mm256_mullo_epi16(lanes, lift), splat(0xf0));
    store(p.coeffs + 16 * g, _mm256_mulhrs_epi16(_mm256_slli_epi16(high, 7), splat(kQ)));
  }
}

ORBANITE_TARGET_AVX2 void poly_from_message(Poly& p, const std::uint8_t message[kSymBytes]) {
  const Vec bits = _mm256_setr_epi16(1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, -32768);
  for (int g = 0; g < 16; ++g) {
    const Vec word = splat(static_cast<std::int16_t>(message[2 * g] | (message[2 * g + 1] << 8)));
    const Vec set = _mm256_cmpeq_epi16(_mm256_and_si256(word, bits), bits);
    store(p.coeffs + 16 * g, _mm256_and_si256(set, splat((kQ + 1) / 2)));
  }
}

// Bit 1 exactly when u lies in [833, 2496], i.e. round(2u / q) = 1.
ORBANITE_TARGET_AVX2 void poly_to_message(std::uint8_t message[kSymBytes], const Poly& p) {
  for (int g = 0; g < 8; ++g) {
    Vec bit[2];
    for (int j = 0; j < 2; ++j) {
      const Vec shifted = _mm256_sub_epi16(to_unsigned(load(p.coeffs + 32 * g + 16 * j)), splat(833));
      bit[j] = _mm256_andnot_si256(_mm256_cmpgt_epi16(_mm256_setzero_si256(), shifted),
                                   _mm256_cmpgt_epi16(splat(2496 - 833 + 1), shifted));
    }
    const Vec bytes = _mm256_permute4x64_epi64(_mm256_packs_epi16(bit[0], bit[1]), 0xd8);
    const std::uint32_t mask = static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes));
    std::memcpy(message + 4 * g, &mask, 4);
  }
}

// Per byte: d = (b & 0x55) + ((b >> 1) & 0x55); coefficient 2i is the low
// two-bit count of d minus the next, 2i + 1 the same for the high nibble.
ORBANITE_TARGET_AVX2 void poly_cbd2(Poly& p, const std::uint8_t buffer[kEta * kN / 4]) {
  const __m128i m55 = _mm_set1_epi8(0x55), m03 = _mm_set1_epi8(0x03);
  for (int g = 0; g < 8; ++g) {
    const __m128i b = load128(buffer + 16 * g);
    const __m128i d = _mm_add_epi8(_mm_and_si128(b, m55), _mm_and_si128(_mm_srli_epi16(b, 1), m55));
    const __m128i low = _mm_sub_epi8(_mm_and_si128(d, m03), _mm_and_si128(_mm_srli_epi16(d, 2), m03));
    const __m128i high = _mm_sub_epi8(_mm_and_si128(_mm_srli_epi16(d, 4), m03), _mm_and_si128(_mm_srli_epi16(d, 6), m03));
    store(p.coeffs + 32 * g, _mm256_cvtepi8_epi16(_mm_unpacklo_epi8(low, high)));
    store(p.coeffs + 32 * g + 16, _mm256_cvtepi8_epi16(_mm_unpackhi_epi8(low, high)));
  }
}

ORBANITE_TARGET_AVX2 void poly_reduce(Poly& p) {
  for (int g = 0; g < 16; ++g) store(p.coeffs + 16 * g, barrett(load(p.coeffs + 16 * g)));
}

ORBANITE_TARGET_AVX2 void poly_to_montgomery(Poly& p) {
  constexpr std::int16_t kMontSquared = 1353;  // 2^32 mod q
  const Vec z = splat(kMontSquared), zq = splat(times_qinv(kMontSquared));
  for (int g = 0; g < 16; ++g) store(p.coeffs + 16 * g, fqmul(load(p.coeffs + 16 * g), z, zq));
}

ORBANITE_TARGET_AVX2 void poly_add(Poly& r, const Poly& a) {
  for (int g = 0; g < 16; ++g) store(r.coeffs + 16 * g, _mm256_add_epi16(load(r.coeffs + 16 * g), load(a.coeffs + 16 * g)));
}

ORBANITE_TARGET_AVX2 void poly_sub(Poly& r, const Poly& a, const Poly& b) {
  for (int g = 0; g < 16; ++g) store(r.coeffs + 16 * g, _mm256_sub_epi16(load(a.coeffs + 16 * g), load(b.coeffs + 16 * g)));
}

}  // namespace orbanite::kyber::avx2

#endif
