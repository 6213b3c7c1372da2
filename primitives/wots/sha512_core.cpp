#include "primitives/wots/sha512_core.h"

#include <cstring>

namespace orbanite::wots_detail {
namespace {

constexpr std::uint64_t kRound[80] = {
    0x428a2f98d728ae22ULL, 0x7137449123ef65cdULL, 0xb5c0fbcfec4d3b2fULL, 0xe9b5dba58189dbbcULL,
    0x3956c25bf348b538ULL, 0x59f111f1b605d019ULL, 0x923f82a4af194f9bULL, 0xab1c5ed5da6d8118ULL,
    0xd807aa98a3030242ULL, 0x12835b0145706fbeULL, 0x243185be4ee4b28cULL, 0x550c7dc3d5ffb4e2ULL,
    0x72be5d74f27b896fULL, 0x80deb1fe3b1696b1ULL, 0x9bdc06a725c71235ULL, 0xc19bf174cf692694ULL,
    0xe49b69c19ef14ad2ULL, 0xefbe4786384f25e3ULL, 0x0fc19dc68b8cd5b5ULL, 0x240ca1cc77ac9c65ULL,
    0x2de92c6f592b0275ULL, 0x4a7484aa6ea6e483ULL, 0x5cb0a9dcbd41fbd4ULL, 0x76f988da831153b5ULL,
    0x983e5152ee66dfabULL, 0xa831c66d2db43210ULL, 0xb00327c898fb213fULL, 0xbf597fc7beef0ee4ULL,
    0xc6e00bf33da88fc2ULL, 0xd5a79147930aa725ULL, 0x06ca6351e003826fULL, 0x142929670a0e6e70ULL,
    0x27b70a8546d22ffcULL, 0x2e1b21385c26c926ULL, 0x4d2c6dfc5ac42aedULL, 0x53380d139d95b3dfULL,
    0x650a73548baf63deULL, 0x766a0abb3c77b2a8ULL, 0x81c2c92e47edaee6ULL, 0x92722c851482353bULL,
    0xa2bfe8a14cf10364ULL, 0xa81a664bbc423001ULL, 0xc24b8b70d0f89791ULL, 0xc76c51a30654be30ULL,
    0xd192e819d6ef5218ULL, 0xd69906245565a910ULL, 0xf40e35855771202aULL, 0x106aa07032bbd1b8ULL,
    0x19a4c116b8d2d0c8ULL, 0x1e376c085141ab53ULL, 0x2748774cdf8eeb99ULL, 0x34b0bcb5e19b48a8ULL,
    0x391c0cb3c5c95a63ULL, 0x4ed8aa4ae3418acbULL, 0x5b9cca4f7763e373ULL, 0x682e6ff3d6b2b8a3ULL,
    0x748f82ee5defb2fcULL, 0x78a5636f43172f60ULL, 0x84c87814a1f0ab72ULL, 0x8cc702081a6439ecULL,
    0x90befffa23631e28ULL, 0xa4506cebde82bde9ULL, 0xbef9a3f7b2c67915ULL, 0xc67178f2e372532bULL,
    0xca273eceea26619cULL, 0xd186b8c721c0c207ULL, 0xeada7dd6cde0eb1eULL, 0xf57d4f7fee6ed178ULL,
    0x06f067aa72176fbaULL, 0x0a637dc5a2c898a6ULL, 0x113f9804bef90daeULL, 0x1b710b35131c471bULL,
    0x28db77f523047d84ULL, 0x32caab7b40c72493ULL, 0x3c9ebe0a15c9bebcULL, 0x431d67c49c100d4cULL,
    0x4cc5d4becb3e42b6ULL, 0x597f299cfc657e2aULL, 0x5fcb6fab3ad6faecULL, 0x6c44198c4a475817ULL};

inline std::uint64_t rotr(std::uint64_t x, int n) { return (x >> n) | (x << (64 - n)); }
inline std::uint64_t big_sigma0(std::uint64_t x) { return rotr(x, 28) ^ rotr(x, 34) ^ rotr(x, 39); }
inline std::uint64_t big_sigma1(std::uint64_t x) { return rotr(x, 14) ^ rotr(x, 18) ^ rotr(x, 41); }
inline std::uint64_t small_sigma0(std::uint64_t x) { return rotr(x, 1) ^ rotr(x, 8) ^ (x >> 7); }
inline std::uint64_t small_sigma1(std::uint64_t x) { return rotr(x, 19) ^ rotr(x, 61) ^ (x >> 6); }

// One round; the eight working variables rotate by renaming, not by moving.
#define ORBANITE_SHA512_ROUND(a, b, c, d, e, f, g, h, k, w)                  \
  do {                                                                       \
    const std::uint64_t t1 = h + big_sigma1(e) + ((e & f) ^ (~e & g)) + k + w; \
    const std::uint64_t t2 = big_sigma0(a) + ((a & b) ^ (a & c) ^ (b & c));    \
    d += t1;                                                                 \
    h = t1 + t2;                                                             \
  } while (0)

#define ORBANITE_SHA512_EIGHT(i)                                         \
  ORBANITE_SHA512_ROUND(a, b, c, d, e, f, g, h, kRound[i + 0], W(i + 0)); \
  ORBANITE_SHA512_ROUND(h, a, b, c, d, e, f, g, kRound[i + 1], W(i + 1)); \
  ORBANITE_SHA512_ROUND(g, h, a, b, c, d, e, f, kRound[i + 2], W(i + 2)); \
  ORBANITE_SHA512_ROUND(f, g, h, a, b, c, d, e, kRound[i + 3], W(i + 3)); \
  ORBANITE_SHA512_ROUND(e, f, g, h, a, b, c, d, kRound[i + 4], W(i + 4)); \
  ORBANITE_SHA512_ROUND(d, e, f, g, h, a, b, c, kRound[i + 5], W(i + 5)); \
  ORBANITE_SHA512_ROUND(c, d, e, f, g, h, a, b, kRound[i + 6], W(i + 6)); \
  ORBANITE_SHA512_ROUND(b, c, d, e, f, g, h, a, kRound[i + 7], W(i + 7))

inline void compress_words(Sha512State& state, std::uint64_t w[16]) {
  std::uint64_t a = state[0], b = state[1], c = state[2], d = state[3];
  std::uint64_t e = state[4], f = state[5], g = state[6], h = state[7];
  // Rounds 0-15 read the block; later rounds extend the schedule in place.
#define W(i) w[(i)&15]
  ORBANITE_SHA512_EIGHT(0);
  ORBANITE_SHA512_EIGHT(8);
#undef W
#define W(i) (w[(i)&15] += small_sigma1(w[((i)-2) & 15]) + w[((i)-7) & 15] + small_sigma0(w[((i)-15) & 15]))
  ORBANITE_SHA512_EIGHT(16);
  ORBANITE_SHA512_EIGHT(24);
  ORBANITE_SHA512_EIGHT(32);
  ORBANITE_SHA512_EIGHT(40);
  ORBANITE_SHA512_EIGHT(48);
  ORBANITE_SHA512_EIGHT(56);
  ORBANITE_SHA512_EIGHT(64);
  ORBANITE_SHA512_EIGHT(72);
#undef W
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
  state[5] += f;
  state[6] += g;
  state[7] += h;
}

#undef ORBANITE_SHA512_EIGHT
#undef ORBANITE_SHA512_ROUND

std::uint64_t load_be64(const std::uint8_t* p) {
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = v << 8 | p[i];
  return v;
}

void store_be64(std::uint64_t v, std::uint8_t* p) {
  for (int i = 7; i >= 0; --i) {
    p[i] = static_cast<std::uint8_t>(v);
    v >>= 8;
  }
}

}  // namespace

void load_words(const std::uint8_t* bytes, std::uint64_t words[8]) {
  for (int i = 0; i < 8; ++i) words[i] = load_be64(bytes + 8 * i);
}

void store_words(const std::uint64_t words[8], std::uint8_t* bytes) {
  for (int i = 0; i < 8; ++i) store_be64(words[i], bytes + 8 * i);
}

void sha512_compress(Sha512State& state, const std::uint64_t block[16]) {
  std::uint64_t w[16];
  std::memcpy(w, block, sizeof w);
  compress_words(state, w);
}

Sha512Digest sha512_of(ByteView message) {
  Sha512State state = kSha512Initial;
  std::uint64_t w[16];
  std::size_t offset = 0;
  for (; message.size() - offset >= 128; offset += 128) {
    for (int i = 0; i < 16; ++i) w[i] = load_be64(message.data() + offset + 8 * i);
    compress_words(state, w);
  }
  // The tail, the 0x80 byte and the 128-bit length: one or two more blocks.
  std::uint8_t last[256] = {};
  const std::size_t rest = message.size() - offset;
  if (rest > 0) std::memcpy(last, message.data() + offset, rest);
  last[rest] = 0x80;
  const std::size_t blocks = rest + 1 + 16 <= 128 ? 1 : 2;
  const std::uint64_t bits_low = static_cast<std::uint64_t>(message.size()) << 3;
  const std::uint64_t bits_high = static_cast<std::uint64_t>(message.size()) >> 61;
  store_be64(bits_high, last + blocks * 128 - 16);
  store_be64(bits_low, last + blocks * 128 - 8);
  for (std::size_t b = 0; b < blocks; ++b) {
    for (int i = 0; i < 16; ++i) w[i] = load_be64(last + b * 128 + 8 * i);
    compress_words(state, w);
  }
  secure_wipe(last, sizeof last);
  secure_wipe(w, sizeof w);
  Sha512Digest out;
  store_words(state.data(), out.data());
  return out;
}

ChainBlock make_chain_block(const std::array<std::uint8_t, 32>& pepper) {
  ChainBlock block{};
  for (int i = 0; i < 4; ++i) block.pepper_words[i] = load_be64(pepper.data() + 8 * i);
  return block;
}

void ChainBlock::run(std::uint64_t value[8], std::uint8_t chain, unsigned first, unsigned last) const {
  std::uint64_t w[16];
  for (unsigned step = first; step < last; ++step) {
    std::memcpy(w, value, 64);
    std::memcpy(w + 8, pepper_words, 32);
    w[12] = tail_word(chain, static_cast<std::uint8_t>(step));
    w[13] = 0;
    w[14] = 0;
    w[15] = kLengthBits;
    Sha512State state = kSha512Initial;
    compress_words(state, w);
    std::memcpy(value, state.data(), 64);
  }
  secure_wipe(w, sizeof w);
}

}  // namespace orbanite::wots_detail
