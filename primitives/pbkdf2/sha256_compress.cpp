/*
 * Runs the SHA-256 compression for single blocks and for the PBKDF2 iteration loop, in a portable
 * form and in one using the x86 SHA instructions. Each loop takes u as the message of an inner
 * compression, feeds that digest to an outer one, and XORs the result into t. Both forms share the
 * round constants and the padding of a 32-byte digest block. The padding is fixed, so the loops
 * suit no other message length. Callers must see sha_ni_available() return true before entering
 * the SHA-NI functions.
 */
#include "primitives/pbkdf2/sha256_compress.h"

#include <cstring>

#include "primitives/common/bytes.h"
#include "primitives/precondition.h"

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace orbanite::pbkdf2_detail {
namespace {

// The 16-byte alignment is required by the aligned load in rounds(), which reads four constants at
// a time.
alignas(16) constexpr std::uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// The fixed tail of a block that holds a 32-byte digest after a 64-byte key
// block: the 0x80 byte, zeros, and the length 96 bytes in bits.
constexpr std::uint32_t kDigestBlockPadding = 0x80000000u;
// 96 x 8 = 768, which fits in word 15; word 14, the upper half of the 64-bit length, stays zero.
constexpr std::uint32_t kDigestBlockBits = (64 + 32) * 8;

// n must be 1 to 31, since a shift by 32 is undefined for a 32-bit value.
inline std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// Adds one compression to state and destroys w, which doubles as a 16-word ring for the message
// schedule. A caller must refill w before each call.
inline void compress_words(std::uint32_t state[8], std::uint32_t w[16]) {
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
  for (int i = 0; i < 64; ++i) {
    if (i >= 16) {
      const std::uint32_t w15 = w[(i - 15) & 15];
      const std::uint32_t w2 = w[(i - 2) & 15];
      // The slot still holds the word from 16 rounds earlier, so += supplies that term. For i =
      // 16, w[0] gains terms from w[14], w[9] and w[1].
      w[i & 15] += (rotr(w2, 17) ^ rotr(w2, 19) ^ (w2 >> 10)) + w[(i - 7) & 15] +
                   (rotr(w15, 7) ^ rotr(w15, 18) ^ (w15 >> 3));
    }
    // g ^ (e & (f ^ g)) takes the bit of f where e is 1 and of g where e is 0.
    const std::uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + (g ^ (e & (f ^ g))) + kRound[i] + w[i & 15];
    const std::uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) | (c & (a | b)));
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
  state[5] += f;
  state[6] += g;
  state[7] += h;
}

}  // namespace

void sha256_compress_portable(std::uint32_t state[8], const std::uint32_t block[16]) {
  std::uint32_t w[16];
  // The block is const to the caller, while the schedule overwrites its input, so it works on a
  // copy.
  std::memcpy(w, block, sizeof w);
  compress_words(state, w);
  secure_wipe(w, sizeof w);
}

// A count of zero leaves u and t as they were. As t is only XORed into, it must already hold U1
// for the PBKDF2 sum to be complete.
void iterate_portable(const std::uint32_t inner[8], const std::uint32_t outer[8], std::uint32_t u[8],
                      std::uint32_t t[8], std::uint32_t count) {
  std::uint32_t w[16];
  std::uint32_t state[8];
  for (std::uint32_t n = 0; n < count; ++n) {
    // Inner must come first: its digest lands in u and is the message of the outer pass. The whole
    // block is rebuilt each time because the compression overwrites it.
    for (const std::uint32_t* key_state : {inner, outer}) {
      std::memcpy(w, u, 32);
      w[8] = kDigestBlockPadding;
      std::memset(w + 9, 0, 6 * sizeof w[0]);
      w[15] = kDigestBlockBits;
      std::memcpy(state, key_state, sizeof state);
      compress_words(state, w);
      std::memcpy(u, state, 32);
    }
    for (int i = 0; i < 8; ++i) t[i] ^= u[i];
  }
  secure_wipe(w, sizeof w);
  secure_wipe(state, sizeof state);
}

#if defined(__x86_64__)

namespace {

// Enables the instructions per function, so the rest of the file still runs on processors without
// them. The inline helpers need the same target to use the intrinsics.
#define ORBANITE_SHA_NI __attribute__((target("sha,sse4.1")))

// The extensions hold the state as ABEF and CDGH (A in the top lane); the
// digest words are ABCD and EFGH (word 0 in the bottom lane).
ORBANITE_SHA_NI inline void to_extension_order(__m128i abcd, __m128i efgh, __m128i& abef, __m128i& cdgh) {
  // The names here list lanes from the bottom up: b, a, d, c. Joining the upper half of hgfe with
  // the lower half of badc gives f, e, b, a, which is ABEF read from the top.
  const __m128i badc = _mm_shuffle_epi32(abcd, 0xb1);
  const __m128i hgfe = _mm_shuffle_epi32(efgh, 0x1b);
  abef = _mm_alignr_epi8(badc, hgfe, 8);
  cdgh = _mm_blend_epi16(hgfe, badc, 0xf0);
}

ORBANITE_SHA_NI inline void to_word_order(__m128i abef, __m128i cdgh, __m128i& abcd, __m128i& efgh) {
  // Here the names list lanes from the top down, so feba has a in the bottom lane.
  const __m128i feba = _mm_shuffle_epi32(abef, 0x1b);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xb1);
  abcd = _mm_blend_epi16(feba, dchg, 0xf0);
  efgh = _mm_alignr_epi8(dchg, feba, 8);
}

// 64 rounds over the message m (words 0-3, 4-7, 8-11, 12-15), added to the
// state as the compression does.
ORBANITE_SHA_NI inline void rounds(__m128i& abef, __m128i& cdgh, __m128i m[4]) {
  const __m128i abef_start = abef;
  const __m128i cdgh_start = cdgh;
  // Unrolled, so the four message registers stay registers.
#pragma GCC unroll 16
  for (int group = 0; group < 16; ++group) {
    __m128i& words = m[group & 3];
    if (group >= 4) {
      const __m128i previous = m[(group + 3) & 3];
      // For group 4 this makes words 16-19: msg1 adds the sigma terms of words 1-4, the alignr
      // picks words 9-12, and msg2 adds the terms of words 14-17, two of which it has just
      // produced.
      words = _mm_sha256msg1_epu32(words, m[(group + 1) & 3]);
      words = _mm_add_epi32(words, _mm_alignr_epi8(previous, m[(group + 2) & 3], 4));
      words = _mm_sha256msg2_epu32(words, previous);
    }
    __m128i k = _mm_add_epi32(words, _mm_load_si128(reinterpret_cast<const __m128i*>(kRound + 4 * group)));
    // Each instruction does two rounds and returns the new ABEF; the old ABEF becomes the new
    // CDGH. The two variables therefore swap roles here and swap back in the second call.
    cdgh = _mm_sha256rnds2_epu32(cdgh, abef, k);
    // The instruction reads only the two low lanes, so the upper two round inputs are moved down.
    k = _mm_shuffle_epi32(k, 0x0e);
    abef = _mm_sha256rnds2_epu32(abef, cdgh, k);
  }
  abef = _mm_add_epi32(abef, abef_start);
  cdgh = _mm_add_epi32(cdgh, cdgh_start);
}

ORBANITE_SHA_NI inline __m128i load4(const std::uint32_t* words) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(words));
}
ORBANITE_SHA_NI inline void store4(std::uint32_t* words, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(words), v);
}

}  // namespace

// Read from the processor itself: not every compiler's feature test knows "sha".
bool sha_ni_available() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // SSE4.1 is tested before the next query overwrites ecx. A zero return means the processor lacks
  // that leaf.
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0 || (ecx & bit_SSE4_1) == 0) return false;
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
  return (ebx & bit_SHA) != 0;
}

ORBANITE_SHA_NI void sha256_compress_sha_ni(std::uint32_t state[8], const std::uint32_t block[16]) {
  __m128i abef, cdgh;
  to_extension_order(load4(state), load4(state + 4), abef, cdgh);
  __m128i m[4] = {load4(block), load4(block + 4), load4(block + 8), load4(block + 12)};
  rounds(abef, cdgh, m);
  __m128i abcd, efgh;
  to_word_order(abef, cdgh, abcd, efgh);
  store4(state, abcd);
  store4(state + 4, efgh);
}

ORBANITE_SHA_NI void iterate_sha_ni(const std::uint32_t inner[8], const std::uint32_t outer[8], std::uint32_t u[8],
                                    std::uint32_t t[8], std::uint32_t count) {
  __m128i inner_abef, inner_cdgh, outer_abef, outer_cdgh;
  to_extension_order(load4(inner), load4(inner + 4), inner_abef, inner_cdgh);
  to_extension_order(load4(outer), load4(outer + 4), outer_abef, outer_cdgh);
  // _mm_set_epi32 takes the top lane first, so the 0x80 word falls in word 8 and the length below
  // in word 15.
  const __m128i padding = _mm_set_epi32(0, 0, 0, static_cast<int>(kDigestBlockPadding));
  const __m128i length = _mm_set_epi32(static_cast<int>(kDigestBlockBits), 0, 0, 0);
  __m128i u_low = load4(u);
  __m128i u_high = load4(u + 4);
  __m128i t_low = load4(t);
  __m128i t_high = load4(t + 4);
  for (std::uint32_t n = 0; n < count; ++n) {
    __m128i abef = inner_abef, cdgh = inner_cdgh;
    __m128i m[4] = {u_low, u_high, padding, length};
    rounds(abef, cdgh, m);
    // The inner digest goes straight into the first half of the outer message; the other half is
    // restored because rounds() overwrote it.
    to_word_order(abef, cdgh, m[0], m[1]);
    m[2] = padding;
    m[3] = length;
    abef = outer_abef;
    cdgh = outer_cdgh;
    rounds(abef, cdgh, m);
    to_word_order(abef, cdgh, u_low, u_high);
    t_low = _mm_xor_si128(t_low, u_low);
    t_high = _mm_xor_si128(t_high, u_high);
  }
  store4(u, u_low);
  store4(u + 4, u_high);
  store4(t, t_low);
  store4(t + 4, t_high);
}

#else  // other processors: the portable compression serves

bool sha_ni_available() { return false; }

// Throws PreconditionError, so choosing this path by mistake cannot yield an untouched state as a
// digest.
void sha256_compress_sha_ni(std::uint32_t[8], const std::uint32_t[16]) {
  require(false, "SHA-NI unavailable");
}

void iterate_sha_ni(const std::uint32_t[8], const std::uint32_t[8], std::uint32_t[8], std::uint32_t[8],
                    std::uint32_t) {
  require(false, "SHA-NI unavailable");
}

#endif

}  // namespace orbanite::pbkdf2_detail
