/*
 * Produces ChaCha keystream, block by block or as a continuous run of bytes. The block function
 * keeps no state and does all the arithmetic; the stream class adds a key copy, a running counter
 * and one partly used block, so the bytes do not depend on how the requests are cut. The one-shot
 * function is a stream used once and destroyed.
 */
#include "primitives/chacha/chacha.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "primitives/precondition.h"

namespace orbanite::chacha {
namespace {

// Built from shifts, so the word is the same whatever the host's byte order.
inline std::uint32_t load32_le(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

inline void store32_le(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

// Additions wrap modulo 2^32 by design. There are no branches or table lookups, so the timing does
// not depend on the key.
inline void quarter_round(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint32_t& d) {
  a += b; d = std::rotl(d ^ a, 16);
  c += d; b = std::rotl(b ^ c, 12);
  a += b; d = std::rotl(d ^ a, 8);
  c += d; b = std::rotl(b ^ c, 7);
}

}  // namespace

void chacha_block(const std::uint8_t key[kKeyBytes], std::uint64_t counter, std::uint64_t nonce,
                  int rounds, std::uint8_t out[kBlockBytes]) {
  require(rounds > 0 && rounds % 2 == 0, "chacha round count");
  std::uint32_t input[16] = {0x61707865, 0x3320646e, 0x79622d32, 0x6b206574};  // "expand 32-byte k"
  for (int i = 0; i < 8; ++i) input[4 + i] = load32_le(key + 4 * i);
  input[12] = static_cast<std::uint32_t>(counter);
  input[13] = static_cast<std::uint32_t>(counter >> 32);
  input[14] = static_cast<std::uint32_t>(nonce);
  input[15] = static_cast<std::uint32_t>(nonce >> 32);
  std::uint32_t x[16];
  std::memcpy(x, input, sizeof x);
  // Each pass is two rounds, four columns and then four diagonals, which is why the count must be
  // even: 12 rounds make 6 passes.
  for (int r = 0; r < rounds; r += 2) {
    quarter_round(x[0], x[4], x[8], x[12]);
    quarter_round(x[1], x[5], x[9], x[13]);
    quarter_round(x[2], x[6], x[10], x[14]);
    quarter_round(x[3], x[7], x[11], x[15]);
    quarter_round(x[0], x[5], x[10], x[15]);
    quarter_round(x[1], x[6], x[11], x[12]);
    quarter_round(x[2], x[7], x[8], x[13]);
    quarter_round(x[3], x[4], x[9], x[14]);
  }
  // Adding the input back is what makes the block one-way: the rounds alone can be run backwards
  // from the output to the key.
  for (int i = 0; i < 16; ++i) store32_le(out + 4 * i, x[i] + input[i]);
  // The input holds the key words, and the mixed state gives them back once the output is
  // subtracted, so both are wiped.
  secure_wipe(x, sizeof x);
  secure_wipe(input, sizeof input);
}

ChaChaStream::ChaChaStream(ByteView key, int rounds, std::uint64_t nonce, std::uint64_t counter)
    : counter_(counter), nonce_(nonce), rounds_(rounds) {
  require(key.size() == kKeyBytes, "chacha key of 32 bytes");
  require(rounds > 0 && rounds % 2 == 0, "chacha round count");
  std::memcpy(key_, key.data(), kKeyBytes);
}

ChaChaStream::~ChaChaStream() {
  secure_wipe(key_, sizeof key_);
  secure_wipe(block_, sizeof block_);
}

// Asking for 10 bytes and then 100 uses block 0 for the first 10, its other 54 next, then 46 bytes
// of block 1, leaving used_ at 46.
void ChaChaStream::generate(std::span<std::uint8_t> out) {
  std::uint8_t* dst = out.data();
  std::size_t length = out.size();
  while (length > 0) {
    if (used_ == kBlockBytes) {
      if (length >= kBlockBytes) {
        // Whole blocks go straight to the caller.
        chacha_block(key_, counter_++, nonce_, rounds_, dst);
        // used_ stays at kBlockBytes on this path, so block_ still counts as spent and the next
        // pass makes a new block.
        dst += kBlockBytes;
        length -= kBlockBytes;
        continue;
      }
      chacha_block(key_, counter_++, nonce_, rounds_, block_);
      used_ = 0;
    }
    std::size_t n = std::min(length, kBlockBytes - used_);
    std::memcpy(dst, block_ + used_, n);
    used_ += n;
    dst += n;
    length -= n;
  }
}

void chacha_keystream(ByteView key, int rounds, std::uint64_t nonce, std::uint64_t counter,
                      std::span<std::uint8_t> out) {
  ChaChaStream stream(key, rounds, nonce, counter);
  stream.generate(out);
}

}  // namespace orbanite::chacha
