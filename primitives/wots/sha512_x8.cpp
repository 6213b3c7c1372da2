/*
 * Runs eight hash chains side by side with AVX-512, one SHA-512 compression per step and lane.
 * chain_run_x8 gathers word i of each chain into register i, then repeats one cycle: fill the
 * block, compress it from the initial state, move every lane's step number on by one. Each lane
 * has its own chain and starting step, while the number of steps is common to all eight. Results
 * go back through the caller's lane pointers after the last step. The run requires
 * chain_x8_available(), which is false on processors other than x86-64.
 */
#include "primitives/wots/sha512_x8.h"

#include "primitives/common/bytes.h"
#include "primitives/precondition.h"

#if defined(__x86_64__)

#include <immintrin.h>

// GCC 12's _mm512_ror_epi64 passes a self-initialised "undefined" vector as
// the unused merge source, which -Wmaybe-uninitialized reports at every use.
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace orbanite::wots_detail {
namespace {

// Only these functions use AVX-512: the rest of the program runs anywhere.
#define ORBANITE_AVX512 __attribute__((target("avx512f")))

// Three-input truth tables, bit (x << 2 | y << 1 | z) of the constant.
constexpr int kXor3 = 0x96;
// For x = 1 the index is 4 .. 7, where the constant's bits follow y; for x = 0 it is 0 .. 3, where
// they follow z.
constexpr int kChoose = 0xca;    // x ? y : z
// Bits 3, 5, 6 and 7 are set: the indices 011, 101, 110 and 111.
constexpr int kMajority = 0xe8;  // at least two of x, y, z

ORBANITE_AVX512 inline __m512i xor3(__m512i x, __m512i y, __m512i z) {
  return _mm512_ternarylogic_epi64(x, y, z, kXor3);
}
ORBANITE_AVX512 inline __m512i big_sigma0(__m512i x) {
  return xor3(_mm512_ror_epi64(x, 28), _mm512_ror_epi64(x, 34), _mm512_ror_epi64(x, 39));
}
ORBANITE_AVX512 inline __m512i big_sigma1(__m512i x) {
  return xor3(_mm512_ror_epi64(x, 14), _mm512_ror_epi64(x, 18), _mm512_ror_epi64(x, 41));
}
ORBANITE_AVX512 inline __m512i small_sigma0(__m512i x) {
  return xor3(_mm512_ror_epi64(x, 1), _mm512_ror_epi64(x, 8), _mm512_srli_epi64(x, 7));
}
ORBANITE_AVX512 inline __m512i small_sigma1(__m512i x) {
  return xor3(_mm512_ror_epi64(x, 19), _mm512_ror_epi64(x, 61), _mm512_srli_epi64(x, 6));
}
ORBANITE_AVX512 inline __m512i add(__m512i a, __m512i b) { return _mm512_add_epi64(a, b); }
ORBANITE_AVX512 inline __m512i broadcast(std::uint64_t word) {
  return _mm512_set1_epi64(static_cast<long long>(word));
}

// The operand order e, f, g matters for kChoose, whose first input selects between the other two.
// w must be expanded only once, since W(i) updates the schedule from round 16 on.
#define ORBANITE_X8_ROUND(a, b, c, d, e, f, g, h, i, w)                                                       \
  do {                                                                                                        \
    const __m512i t1 = add(add(add(h, big_sigma1(e)), add(_mm512_ternarylogic_epi64(e, f, g, kChoose),        \
                                                          broadcast(kSha512Round[i]))),                       \
                           w);                                                                                \
    d = add(d, t1);                                                                                           \
    h = add(t1, add(big_sigma0(a), _mm512_ternarylogic_epi64(a, b, c, kMajority)));                           \
  } while (0)

#define ORBANITE_X8_EIGHT(i)                                  \
  ORBANITE_X8_ROUND(a, b, c, d, e, f, g, h, i + 0, W(i + 0)); \
  ORBANITE_X8_ROUND(h, a, b, c, d, e, f, g, i + 1, W(i + 1)); \
  ORBANITE_X8_ROUND(g, h, a, b, c, d, e, f, i + 2, W(i + 2)); \
  ORBANITE_X8_ROUND(f, g, h, a, b, c, d, e, i + 3, W(i + 3)); \
  ORBANITE_X8_ROUND(e, f, g, h, a, b, c, d, i + 4, W(i + 4)); \
  ORBANITE_X8_ROUND(d, e, f, g, h, a, b, c, i + 5, W(i + 5)); \
  ORBANITE_X8_ROUND(c, d, e, f, g, h, a, b, i + 6, W(i + 6)); \
  ORBANITE_X8_ROUND(b, c, d, e, f, g, h, a, i + 7, W(i + 7))

// Overwrites word i - 16 with word i in a ring of 16 slots, so the calls must come once per i and
// in rising order. For i = 17 it reads slots 1, 15, 10 and 2.
ORBANITE_AVX512 inline __m512i extend(__m512i* w, int i) {
  w[i & 15] = add(add(w[i & 15], small_sigma1(w[(i - 2) & 15])), add(w[(i - 7) & 15], small_sigma0(w[(i - 15) & 15])));
  return w[i & 15];
}

// One compression from the initial state: v <- SHA-512 of the block w.
ORBANITE_AVX512 inline void compress_from_initial(__m512i v[8], __m512i w[16]) {
  // Every chain step is a message of a single block, so each compression starts from the initial
  // state and nothing carries over except through w.
  __m512i a = broadcast(kSha512Initial[0]);
  __m512i b = broadcast(kSha512Initial[1]);
  __m512i c = broadcast(kSha512Initial[2]);
  __m512i d = broadcast(kSha512Initial[3]);
  __m512i e = broadcast(kSha512Initial[4]);
  __m512i f = broadcast(kSha512Initial[5]);
  __m512i g = broadcast(kSha512Initial[6]);
  __m512i h = broadcast(kSha512Initial[7]);
#define W(i) w[(i)&15]
  ORBANITE_X8_EIGHT(0);
  ORBANITE_X8_EIGHT(8);
#undef W
#define W(i) extend(w, i)
  ORBANITE_X8_EIGHT(16);
  ORBANITE_X8_EIGHT(24);
  ORBANITE_X8_EIGHT(32);
  ORBANITE_X8_EIGHT(40);
  ORBANITE_X8_EIGHT(48);
  ORBANITE_X8_EIGHT(56);
  ORBANITE_X8_EIGHT(64);
  ORBANITE_X8_EIGHT(72);
#undef W
  // The feed-forward of SHA-512: the starting state is added to the result of the rounds, which
  // also overwrites v with the new chain values.
  const __m512i out[8] = {a, b, c, d, e, f, g, h};
  for (int i = 0; i < 8; ++i) v[i] = add(out[i], broadcast(kSha512Initial[i]));
}

#undef ORBANITE_X8_EIGHT
#undef ORBANITE_X8_ROUND

}  // namespace

bool chain_x8_available() { return __builtin_cpu_supports("avx512f"); }

// The lanes are read and written in place, so the eight pointers must lead to separate arrays;
// with a shared one the later lane would overwrite the earlier result. A count of 0 leaves the
// values as they were.
ORBANITE_AVX512 void chain_run_x8(const ChainBlock& block, std::uint64_t* const lanes[8], const std::uint8_t chains[8],
                                  const std::uint8_t firsts[8], unsigned count) {
  // The step is one byte of the message. firsts 224 with count 32 is allowed and hashes steps 224
  // .. 255; one step more would carry into the chain index above it.
  for (int l = 0; l < 8; ++l) require(firsts[l] + count <= 256u, "chain run beyond step 256");
  // Word i of every lane in one register: a transposition through the stack.
  alignas(64) std::uint64_t words[8][8];
  // The aligned loads below need 64-byte alignment, here as for words.
  alignas(64) std::uint64_t tails[8];
  alignas(64) std::uint64_t steps[8];
  for (int l = 0; l < 8; ++l) {
    for (int i = 0; i < 8; ++i) words[i][l] = lanes[l][i];
    tails[l] = ChainBlock::tail_word(chains[l], 0);
    // Already shifted to the step's place in the tail word, so that advancing a lane is one
    // addition.
    steps[l] = std::uint64_t{firsts[l]} << 40;
  }
  __m512i v[8];
  for (int i = 0; i < 8; ++i) v[i] = _mm512_load_si512(words[i]);
  __m512i pepper[4];
  for (int i = 0; i < 4; ++i) pepper[i] = broadcast(block.pepper_words[i]);
  const __m512i tail_base = _mm512_load_si512(tails);
  __m512i step = _mm512_load_si512(steps);
  const __m512i step_one = broadcast(std::uint64_t{1} << 40);
  const __m512i length = broadcast(ChainBlock::kLengthBits);
  const __m512i zero = _mm512_setzero_si512();
  __m512i w[16];
  for (unsigned s = 0; s < count; ++s) {
    for (int i = 0; i < 8; ++i) w[i] = v[i];
    for (int i = 0; i < 4; ++i) w[8 + i] = pepper[i];
    // The or cannot disturb the chain index: tail_base has a zero step byte, and step stays below
    // 256 << 40 while it is used.
    w[12] = _mm512_or_si512(tail_base, step);
    w[13] = zero;
    w[14] = zero;
    w[15] = length;
    compress_from_initial(v, w);
    // After a run that ends at step 256 this last addition does spill into the chain bits, but the
    // loop is over and the value is not used.
    step = add(step, step_one);
  }
  for (int i = 0; i < 8; ++i) _mm512_store_si512(words[i], v[i]);
  // The transposition undone: word i of lane l sits at words[i][l].
  for (int l = 0; l < 8; ++l) {
    for (int i = 0; i < 8; ++i) lanes[l][i] = words[i][l];
  }
  // These buffers still hold chain values, from which later steps of the chains can be computed.
  secure_wipe(words, sizeof words);
  secure_wipe(w, sizeof w);
  secure_wipe(v, sizeof v);
}

}  // namespace orbanite::wots_detail

#else  // no eight-lane form on other processors

namespace orbanite::wots_detail {

bool chain_x8_available() { return false; }

// Reached only if the caller skipped chain_x8_available(); it fails the precondition and touches
// no lane.
void chain_run_x8(const ChainBlock&, std::uint64_t* const[8], const std::uint8_t[8], const std::uint8_t[8], unsigned) {
  require(false, "eight-lane chain run unavailable");
}

}  // namespace orbanite::wots_detail

#endif
