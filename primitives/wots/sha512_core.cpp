/*
 * Computes SHA-512 on 64-bit words, both for messages of any length and for the fixed one-block
 * message of a WOTS chain step. sha512_of, sha512_compress and ChainBlock::run all end in
 * compress_words, which uses its 16-word block as the rolling message schedule and so destroys it;
 * each caller hands over a copy or a block it refills. A chain run stays in words from step to
 * step, with load_words and store_words converting at its two ends.
 */
#include "primitives/wots/sha512_core.h"

#include <cstring>

namespace orbanite::wots_detail {
namespace {

// n must lie in 1 .. 63: at 0 the left shift would be by 64, which C++ leaves undefined.
inline std::uint64_t rotr(std::uint64_t x, int n) { return (x >> n) | (x << (64 - n)); }
inline std::uint64_t big_sigma0(std::uint64_t x) { return rotr(x, 28) ^ rotr(x, 34) ^ rotr(x, 39); }
inline std::uint64_t big_sigma1(std::uint64_t x) { return rotr(x, 14) ^ rotr(x, 18) ^ rotr(x, 41); }
inline std::uint64_t small_sigma0(std::uint64_t x) { return rotr(x, 1) ^ rotr(x, 8) ^ (x >> 7); }
inline std::uint64_t small_sigma1(std::uint64_t x) { return rotr(x, 19) ^ rotr(x, 61) ^ (x >> 6); }

// One round; the eight working variables rotate by renaming, not by moving.
#define ORBANITE_SHA512_ROUND(a, b, c, d, e, f, g, h, k, w)                  \
  do {                                                                       \
    const std::uint64_t t1 = h + big_sigma1(e) + (g ^ (e & (f ^ g))) + k + w;  \
    const std::uint64_t t2 = big_sigma0(a) + ((a & b) | (c & (a | b)));        \
    d += t1;                                                                 \
    h = t1 + t2;                                                             \
  } while (0)

// Each round's h serves as the next round's a, so the argument list turns by one place per line.
// After eight rounds the names are back in their own places, which lets compress_words repeat this
// block.
#define ORBANITE_SHA512_EIGHT(i)                                         \
  ORBANITE_SHA512_ROUND(a, b, c, d, e, f, g, h, kSha512Round[i + 0], W(i + 0)); \
  ORBANITE_SHA512_ROUND(h, a, b, c, d, e, f, g, kSha512Round[i + 1], W(i + 1)); \
  ORBANITE_SHA512_ROUND(g, h, a, b, c, d, e, f, kSha512Round[i + 2], W(i + 2)); \
  ORBANITE_SHA512_ROUND(f, g, h, a, b, c, d, e, kSha512Round[i + 3], W(i + 3)); \
  ORBANITE_SHA512_ROUND(e, f, g, h, a, b, c, d, kSha512Round[i + 4], W(i + 4)); \
  ORBANITE_SHA512_ROUND(d, e, f, g, h, a, b, c, kSha512Round[i + 5], W(i + 5)); \
  ORBANITE_SHA512_ROUND(c, d, e, f, g, h, a, b, kSha512Round[i + 6], W(i + 6)); \
  ORBANITE_SHA512_ROUND(b, c, d, e, f, g, h, a, kSha512Round[i + 7], W(i + 7))

// On return w holds the last 16 schedule words, no longer the block.
inline void compress_words(Sha512State& state, std::uint64_t w[16]) {
  std::uint64_t a = state[0], b = state[1], c = state[2], d = state[3];
  std::uint64_t e = state[4], f = state[5], g = state[6], h = state[7];
  // Rounds 0-15 read the block; later rounds extend the schedule in place.
#define W(i) w[(i)&15]
  ORBANITE_SHA512_EIGHT(0);
  ORBANITE_SHA512_EIGHT(8);
#undef W
// Slot i & 15 still holds word i - 16 when it is extended: W(16) is w[0] += small_sigma1(w[14]) +
// w[9] + small_sigma0(w[1]). W(i) now writes, so a round may expand it just once and the rounds
// must run in order.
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
  // Adding the input state back is what makes the compression one-way: the rounds alone can be
  // undone by whoever knows the block.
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
  // offset never passes message.size(), so the unsigned subtraction cannot wrap.
  for (; message.size() - offset >= 128; offset += 128) {
    for (int i = 0; i < 16; ++i) w[i] = load_be64(message.data() + offset + 8 * i);
    compress_words(state, w);
  }
  // The tail, the 0x80 byte and the 128-bit length: one or two more blocks.
  std::uint8_t last[256] = {};
  const std::size_t rest = message.size() - offset;
  // An empty view may carry a null pointer, which memcpy must not be given even for zero bytes.
  if (rest > 0) std::memcpy(last, message.data() + offset, rest);
  last[rest] = 0x80;
  // A tail of up to 111 bytes leaves room for the marker and the 16 length bytes; from 112 bytes
  // on a second block is needed.
  const std::size_t blocks = rest + 1 + 16 <= 128 ? 1 : 2;
  const std::uint64_t bits_low = static_cast<std::uint64_t>(message.size()) << 3;
  // The three bits that the shift by 3 pushes out of the low word.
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
  // last may be 256, one more than a byte holds, hence the unsigned counter. With first == last
  // the value stays as it is.
  for (unsigned step = first; step < last; ++step) {
    std::memcpy(w, value, 64);
    std::memcpy(w + 8, pepper_words, 32);
    // Chain 5 at step 3 gives 0x0005038000000000. The whole block is refilled on each pass because
    // compress_words has overwritten it.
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
