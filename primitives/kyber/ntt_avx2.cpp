// The transforms and the products of residues, 16 lanes a register. The
// first four forward layers pair whole rows of the natural order; then the
// polynomial is transposed, and the last three pair whole registers too,
// with a zeta per lane. The inverse runs the same steps backwards.
#include "primitives/kyber/avx2.h"

#if ORBANITE_KYBER_AVX2

#include <array>

#include "primitives/kyber/avx2_ops.h"
#include "primitives/kyber/zetas.h"

namespace orbanite::kyber::avx2 {
namespace {

// One zeta per lane and its q^-1 multiple.
struct LaneZetas {
  alignas(32) std::int16_t z[16];
  alignas(32) std::int16_t zq[16];
};

// Lane r of table g holds zeta index first + step * (per_lane * r + g);
// sign -1 negates (the second residue of each pair).
template <int Tables>
constexpr std::array<LaneZetas, Tables> make_lane_zetas(int first, int step, int per_lane, bool alternate_sign,
                                                        int table_divisor) {
  std::array<LaneZetas, Tables> tables{};
  ORBANITE_UNROLL
  for (int g = 0; g < Tables; ++g) {
    ORBANITE_UNROLL
    for (int r = 0; r < 16; ++r) {
      std::int16_t z = kZetas[first + step * (per_lane * r + g / table_divisor)];
      if (alternate_sign && g % 2 == 1) z = static_cast<std::int16_t>(-z);
      tables[g].z[r] = z;
      tables[g].zq[r] = times_qinv(z);
    }
  }
  return tables;
}

constexpr auto kForward8 = make_lane_zetas<1>(16, 1, 1, false, 1);
constexpr auto kForward4 = make_lane_zetas<2>(32, 1, 2, false, 1);
constexpr auto kForward2 = make_lane_zetas<4>(64, 1, 4, false, 1);
constexpr auto kInverse2 = make_lane_zetas<4>(127, -1, 4, false, 1);
constexpr auto kInverse4 = make_lane_zetas<2>(63, -1, 2, false, 1);
constexpr auto kInverse8 = make_lane_zetas<1>(31, -1, 1, false, 1);
// Pair j of a row: zeta index 64 + 4r + j / 2, negated for odd j.
constexpr auto kPairs = make_lane_zetas<8>(64, 1, 4, true, 2);

static_assert(kForward4[1].z[3] == kZetas[32 + 7]);
static_assert(kPairs[5].z[2] == -kZetas[64 + 8 + 2]);
static_assert(kInverse2[3].z[1] == kZetas[127 - 7]);

ORBANITE_AVX2_INLINE Vec lane_z(const LaneZetas& t) { return _mm256_load_si256(reinterpret_cast<const Vec*>(t.z)); }
ORBANITE_AVX2_INLINE Vec lane_zq(const LaneZetas& t) { return _mm256_load_si256(reinterpret_cast<const Vec*>(t.zq)); }

ORBANITE_AVX2_INLINE void forward_butterfly(Vec& lo, Vec& hi, Vec z, Vec zq) {
  const Vec t = fqmul(hi, z, zq);
  hi = _mm256_sub_epi16(lo, t);
  lo = _mm256_add_epi16(lo, t);
}

// Sums are left unreduced: from inputs of at most q / 2 they double each
// layer, so four layers stay below 2^15 (the transform reduces once after
// the fourth, and the three after it start again from q / 2).
ORBANITE_AVX2_INLINE void inverse_butterfly(Vec& lo, Vec& hi, Vec z, Vec zq) {
  const Vec t = lo;
  lo = _mm256_add_epi16(t, hi);
  hi = fqmul(_mm256_sub_epi16(hi, t), z, zq);
}

// Rows layers: block b of length len (in rows: len / 16) uses zeta k + b.
template <int RowsHalf>
ORBANITE_AVX2_INLINE void forward_rows(Vec v[16], int first_zeta) {
  ORBANITE_UNROLL
  for (int b = 0; b < 8 / RowsHalf; ++b) {
    const std::int16_t zeta = kZetas[first_zeta + b];
    const Vec z = splat(zeta), zq = splat(times_qinv(zeta));
    ORBANITE_UNROLL
    for (int j = 0; j < RowsHalf; ++j) forward_butterfly(v[2 * RowsHalf * b + j], v[2 * RowsHalf * b + j + RowsHalf], z, zq);
  }
}

template <int RowsHalf>
ORBANITE_AVX2_INLINE void inverse_rows(Vec v[16], int first_zeta) {
  ORBANITE_UNROLL
  for (int b = 0; b < 8 / RowsHalf; ++b) {
    const std::int16_t zeta = kZetas[first_zeta - b];
    const Vec z = splat(zeta), zq = splat(times_qinv(zeta));
    ORBANITE_UNROLL
    for (int j = 0; j < RowsHalf; ++j) inverse_butterfly(v[2 * RowsHalf * b + j], v[2 * RowsHalf * b + j + RowsHalf], z, zq);
  }
}

// Column layers after the transpose: register c holds column c. A block of
// length len pairs columns c and c + len; its zeta table is c / (2 len).
template <int Len, std::size_t Tables>
ORBANITE_AVX2_INLINE void forward_columns(Vec v[16], const std::array<LaneZetas, Tables>& tables) {
  ORBANITE_UNROLL
  for (int c = 0; c < 16; ++c) {
    if (c % (2 * Len) >= Len) continue;
    const LaneZetas& t = tables[c / (2 * Len)];
    forward_butterfly(v[c], v[c + Len], lane_z(t), lane_zq(t));
  }
}

template <int Len, std::size_t Tables>
ORBANITE_AVX2_INLINE void inverse_columns(Vec v[16], const std::array<LaneZetas, Tables>& tables) {
  ORBANITE_UNROLL
  for (int c = 0; c < 16; ++c) {
    if (c % (2 * Len) >= Len) continue;
    const LaneZetas& t = tables[c / (2 * Len)];
    inverse_butterfly(v[c], v[c + Len], lane_z(t), lane_zq(t));
  }
}

}  // namespace

ORBANITE_TARGET_AVX2 void transpose(Poly& p) {
  Vec v[16];
  ORBANITE_UNROLL
  for (int i = 0; i < 16; ++i) v[i] = load(p.coeffs + 16 * i);
  transpose16(v);
  ORBANITE_UNROLL
  for (int i = 0; i < 16; ++i) store(p.coeffs + 16 * i, v[i]);
}

ORBANITE_TARGET_AVX2 void ntt(Poly& p) {
  Vec v[16];
  ORBANITE_UNROLL
  for (int i = 0; i < 16; ++i) v[i] = load(p.coeffs + 16 * i);
  forward_rows<8>(v, 1);
  forward_rows<4>(v, 2);
  forward_rows<2>(v, 4);
  forward_rows<1>(v, 8);
  transpose16(v);
  forward_columns<8>(v, kForward8);
  forward_columns<4>(v, kForward4);
  forward_columns<2>(v, kForward2);
  ORBANITE_UNROLL
  for (int i = 0; i < 16; ++i) store(p.coeffs + 16 * i, v[i]);
}

ORBANITE_TARGET_AVX2 void inverse_ntt(Poly& p) {
  Vec v[16];
  ORBANITE_UNROLL
  for (int i = 0; i < 16; ++i) v[i] = load(p.coeffs + 16 * i);
  inverse_columns<2>(v, kInverse2);
  inverse_columns<4>(v, kInverse4);
  inverse_columns<8>(v, kInverse8);
  transpose16(v);
  inverse_rows<1>(v, 15);
  ORBANITE_UNROLL
  for (int i = 0; i < 16; ++i) v[i] = barrett(v[i]);
  inverse_rows<2>(v, 7);
  inverse_rows<4>(v, 3);
  inverse_rows<8>(v, 1);
  const Vec z = splat(kInverseScale), zq = splat(times_qinv(kInverseScale));
  ORBANITE_UNROLL
  for (int i = 0; i < 16; ++i) store(p.coeffs + 16 * i, fqmul(v[i], z, zq));
}

// Residue pair j of row r is (register 2j, register 2j + 1) in lane r:
//   r0 = a0 b0 + a1 (b1 zeta), r1 = a0 b1 + a1 b0,
// with b1 zeta reduced first (zeta is kept times 2^16, so the product is
// b1 zeta mod q) and the sums of products taken in 32 bits by madd over
// interleaved factors. With |a|, |b| below 16,600 and 4,096 (either way
// round) three pairs of products stay below 2^31; one Montgomery step then
// brings each sum to 16 bits (times 2^-16), in the lane order
// 0 4 1 5 2 6 3 7 of each half, which one byte shuffle puts back.
ORBANITE_AVX2_INLINE Vec montgomery_from_32(Vec low_lanes, Vec high_lanes) {
  const Vec low = _mm256_blend_epi16(low_lanes, _mm256_slli_epi32(high_lanes, 16), 0xaa);
  const Vec high = _mm256_blend_epi16(_mm256_srli_epi32(low_lanes, 16), high_lanes, 0xaa);
  const Vec t = _mm256_mullo_epi16(low, splat(static_cast<std::int16_t>(kQInv)));
  const Vec reduced = barrett(_mm256_sub_epi16(high, _mm256_mulhi_epi16(t, splat(kQ))));
  const Vec order = _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15,  //
                                     0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15);
  return _mm256_shuffle_epi8(reduced, order);
}

ORBANITE_TARGET_AVX2 void polyvec_inner_product(Poly& r, const PolyVec& a, const PolyVec& b) {
  ORBANITE_UNROLL
  for (int j = 0; j < 8; ++j) {
    const Vec z = lane_z(kPairs[j]), zq = lane_zq(kPairs[j]);
    Vec even_low = _mm256_setzero_si256(), even_high = even_low, odd_low = even_low, odd_high = even_low;
    ORBANITE_UNROLL
    for (int i = 0; i < kK; ++i) {
      const Vec a0 = load(a[i].coeffs + 32 * j), a1 = load(a[i].coeffs + 32 * j + 16);
      const Vec b0 = load(b[i].coeffs + 32 * j), b1 = load(b[i].coeffs + 32 * j + 16);
      const Vec b1z = fqmul(b1, z, zq);
      const Vec x_low = _mm256_unpacklo_epi16(a0, a1), x_high = _mm256_unpackhi_epi16(a0, a1);
      even_low = _mm256_add_epi32(even_low, _mm256_madd_epi16(x_low, _mm256_unpacklo_epi16(b0, b1z)));
      even_high = _mm256_add_epi32(even_high, _mm256_madd_epi16(x_high, _mm256_unpackhi_epi16(b0, b1z)));
      odd_low = _mm256_add_epi32(odd_low, _mm256_madd_epi16(x_low, _mm256_unpacklo_epi16(b1, b0)));
      odd_high = _mm256_add_epi32(odd_high, _mm256_madd_epi16(x_high, _mm256_unpackhi_epi16(b1, b0)));
    }
    store(r.coeffs + 32 * j, montgomery_from_32(even_low, even_high));
    store(r.coeffs + 32 * j + 16, montgomery_from_32(odd_low, odd_high));
  }
}

}  // namespace orbanite::kyber::avx2

#endif
