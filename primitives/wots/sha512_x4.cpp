/*
 * Runs four hash chains side by side, each step being one SHA-512 compression computed in four
 * 64-bit lanes at once. chain_run_x4 regroups the values so that register i holds word i of each
 * chain, then builds every step's block from those registers, the shared pepper and a per-lane
 * tail word. compress_from_initial writes the digests back over the registers, and they return to
 * one array per chain only after the last step. Callers must ask chain_x4_available() first; on
 * processors other than x86-64 it answers false.
 */
#include "primitives/wots/sha512_x4.h"

#include "primitives/common/bytes.h"
#include "primitives/precondition.h"

#if defined(__x86_64__)

#include <immintrin.h>

namespace orbanite::wots_detail {
namespace {

// The intrinsics need AVX2 enabled in the function that uses them, so each helper carries the
// attribute too. It lets the compiler emit AVX2 there without any check at run time.
#define ORBANITE_AVX2 __attribute__((target("avx2")))

// AVX2 has no 64-bit rotate instruction, so a rotation is two shifts and an or.
template <int n>
ORBANITE_AVX2 inline __m256i rotr(__m256i x) {
  return _mm256_or_si256(_mm256_srli_epi64(x, n), _mm256_slli_epi64(x, 64 - n));
}
ORBANITE_AVX2 inline __m256i x3(__m256i a, __m256i b, __m256i c) {
  return _mm256_xor_si256(_mm256_xor_si256(a, b), c);
}
ORBANITE_AVX2 inline __m256i big_sigma0(__m256i x) { return x3(rotr<28>(x), rotr<34>(x), rotr<39>(x)); }
ORBANITE_AVX2 inline __m256i big_sigma1(__m256i x) { return x3(rotr<14>(x), rotr<18>(x), rotr<41>(x)); }
ORBANITE_AVX2 inline __m256i small_sigma0(__m256i x) { return x3(rotr<1>(x), rotr<8>(x), _mm256_srli_epi64(x, 7)); }
ORBANITE_AVX2 inline __m256i small_sigma1(__m256i x) {
  return x3(rotr<19>(x), rotr<61>(x), _mm256_srli_epi64(x, 6));
}
ORBANITE_AVX2 inline __m256i add(__m256i a, __m256i b) { return _mm256_add_epi64(a, b); }

// choose takes f where a bit of e is set and g elsewhere; andnot inverts its first operand. major
// takes c where a and b differ, and their common bit where they agree. w is expanded once, which
// matters because W(i) may write to the schedule.
#define ORBANITE_X4_ROUND(a, b, c, d, e, f, g, h, i, w)                                                    \
  do {                                                                                                     \
    const __m256i choose = _mm256_xor_si256(_mm256_and_si256(e, f), _mm256_andnot_si256(e, g));           \
    const __m256i t1 = add(add(add(h, big_sigma1(e)), add(choose, _mm256_set1_epi64x(                     \
                                                                  static_cast<long long>(kSha512Round[i])))),    \
                           w);                                                                             \
    const __m256i major = _mm256_xor_si256(_mm256_and_si256(a, b), _mm256_and_si256(c, _mm256_xor_si256(a, b))); \
    d = add(d, t1);                                                                                        \
    h = add(t1, add(big_sigma0(a), major));                                                                \
  } while (0)

// The names turn by one place per round instead of the registers being moved, and are back in
// place after eight.
#define ORBANITE_X4_EIGHT(i)                          \
  ORBANITE_X4_ROUND(a, b, c, d, e, f, g, h, i + 0, W(i + 0)); \
  ORBANITE_X4_ROUND(h, a, b, c, d, e, f, g, i + 1, W(i + 1)); \
  ORBANITE_X4_ROUND(g, h, a, b, c, d, e, f, i + 2, W(i + 2)); \
  ORBANITE_X4_ROUND(f, g, h, a, b, c, d, e, i + 3, W(i + 3)); \
  ORBANITE_X4_ROUND(e, f, g, h, a, b, c, d, i + 4, W(i + 4)); \
  ORBANITE_X4_ROUND(d, e, f, g, h, a, b, c, i + 5, W(i + 5)); \
  ORBANITE_X4_ROUND(c, d, e, f, g, h, a, b, i + 6, W(i + 6)); \
  ORBANITE_X4_ROUND(b, c, d, e, f, g, h, a, i + 7, W(i + 7))

// Replaces word i - 16, still in slot i & 15, by word i. It must be called once for each i, rising
// from 16: word 16, for example, is made from slots 0, 14, 9 and 1.
ORBANITE_AVX2 inline __m256i extend(__m256i* w, int i) {
  w[i & 15] = add(add(w[i & 15], small_sigma1(w[(i - 2) & 15])), add(w[(i - 7) & 15], small_sigma0(w[(i - 15) & 15])));
  return w[i & 15];
}

// One compression from the initial state: v <- SHA-512 of the block w.
ORBANITE_AVX2 inline void compress_from_initial(__m256i v[8], __m256i w[16]) {
  // What v held on entry is not read, so the caller must have copied it into w before the call.
  __m256i a = _mm256_set1_epi64x(static_cast<long long>(kSha512Initial[0]));
  __m256i b = _mm256_set1_epi64x(static_cast<long long>(kSha512Initial[1]));
  __m256i c = _mm256_set1_epi64x(static_cast<long long>(kSha512Initial[2]));
  __m256i d = _mm256_set1_epi64x(static_cast<long long>(kSha512Initial[3]));
  __m256i e = _mm256_set1_epi64x(static_cast<long long>(kSha512Initial[4]));
  __m256i f = _mm256_set1_epi64x(static_cast<long long>(kSha512Initial[5]));
  __m256i g = _mm256_set1_epi64x(static_cast<long long>(kSha512Initial[6]));
  __m256i h = _mm256_set1_epi64x(static_cast<long long>(kSha512Initial[7]));
#define W(i) w[(i)&15]
  ORBANITE_X4_EIGHT(0);
  ORBANITE_X4_EIGHT(8);
#undef W
#define W(i) extend(w, i)
  ORBANITE_X4_EIGHT(16);
  ORBANITE_X4_EIGHT(24);
  ORBANITE_X4_EIGHT(32);
  ORBANITE_X4_EIGHT(40);
  ORBANITE_X4_EIGHT(48);
  ORBANITE_X4_EIGHT(56);
  ORBANITE_X4_EIGHT(64);
  ORBANITE_X4_EIGHT(72);
#undef W
  // 80 rounds are ten full turns of the names, so a .. h line up with state words 0 .. 7 for the
  // final addition.
  const __m256i out[8] = {a, b, c, d, e, f, g, h};
  for (int i = 0; i < 8; ++i) v[i] = add(out[i], _mm256_set1_epi64x(static_cast<long long>(kSha512Initial[i])));
}

#undef ORBANITE_X4_EIGHT
#undef ORBANITE_X4_ROUND

}  // namespace

// libgcc reads the processor's features once at start-up; this is one load.
bool chain_x4_available() { return __builtin_cpu_supports("avx2"); }

// All four lanes share the same first and last step; only the chain index differs between them.
// last may be 256, and with first == last the values come back unchanged.
ORBANITE_AVX2 void chain_run_x4(const ChainBlock& block, std::uint64_t values[4][8], const std::uint8_t chains[4],
                                unsigned first, unsigned last) {
  __m256i v[8];
  for (int i = 0; i < 8; ++i) {
    // _mm256_set_epi64x takes the highest lane first, so values[3] leads and values[0] lands in
    // lane 0. The store at the end relies on this order to give each chain its own result.
    v[i] = _mm256_set_epi64x(static_cast<long long>(values[3][i]), static_cast<long long>(values[2][i]),
                             static_cast<long long>(values[1][i]), static_cast<long long>(values[0][i]));
  }
  __m256i pepper[4];
  for (int i = 0; i < 4; ++i) pepper[i] = _mm256_set1_epi64x(static_cast<long long>(block.pepper_words[i]));
  // Built with step 0, which leaves bits 40 .. 47 clear; the loop can then put the step in with a
  // plain or.
  const __m256i tail_base = _mm256_set_epi64x(static_cast<long long>(ChainBlock::tail_word(chains[3], 0)),
                                              static_cast<long long>(ChainBlock::tail_word(chains[2], 0)),
                                              static_cast<long long>(ChainBlock::tail_word(chains[1], 0)),
                                              static_cast<long long>(ChainBlock::tail_word(chains[0], 0)));
  const __m256i length = _mm256_set1_epi64x(static_cast<long long>(ChainBlock::kLengthBits));
  const __m256i zero = _mm256_setzero_si256();
  __m256i w[16];
  for (unsigned step = first; step < last; ++step) {
    // The whole block is set up again on each pass, constant words included, because the
    // compression extends the schedule over it.
    for (int i = 0; i < 8; ++i) w[i] = v[i];
    for (int i = 0; i < 4; ++i) w[8 + i] = pepper[i];
    w[12] = _mm256_or_si256(tail_base, _mm256_set1_epi64x(static_cast<long long>(std::uint64_t{step & 0xff} << 40)));
    w[13] = zero;
    w[14] = zero;
    w[15] = length;
    compress_from_initial(v, w);
  }
  // Back from one register per word to one array per chain; lanes must be 32-byte aligned for
  // _mm256_store_si256.
  for (int i = 0; i < 8; ++i) {
    alignas(32) std::uint64_t lanes[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), v[i]);
    for (int l = 0; l < 4; ++l) values[l][i] = lanes[l];
    secure_wipe(lanes, sizeof lanes);
  }
  // The registers' stack copies hold chain values, and an early one lets its holder compute the
  // later steps of that chain.
  secure_wipe(w, sizeof w);
  secure_wipe(v, sizeof v);
}

}  // namespace orbanite::wots_detail

#else  // no four-lane form on other processors: the one-lane runs serve

namespace orbanite::wots_detail {

bool chain_x4_available() { return false; }

// There is no fallback inside: a caller that has not checked chain_x4_available() fails here and
// gets no values.
void chain_run_x4(const ChainBlock&, std::uint64_t[4][8], const std::uint8_t[4], unsigned, unsigned) {
  require(false, "four-lane chain run unavailable");
}

}  // namespace orbanite::wots_detail

#endif
