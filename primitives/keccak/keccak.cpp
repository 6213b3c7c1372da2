/*
 * Absorbs bytes by XOR into the first rate_ bytes of a 25-lane state and reads output back from
 * the same bytes, running the 24-round permutation between blocks. absorb() permutes as soon as a
 * block fills, whereas squeeze() permutes only when more output is asked for. position_ carries
 * the byte offset across calls, so splitting the input or output differently gives the same bytes.
 * The first squeeze pads the message and closes the sponge to further input. The one-shot hashes
 * at the end each run one local sponge through these steps.
 */
#include "primitives/keccak/keccak.h"

#include <bit>
#include <algorithm>
#include <cstring>

#include "primitives/precondition.h"

namespace orbanite::keccak {
namespace {

// Lanes are little-endian whatever the processor: bytes 01 02 followed by six zeros load as
// 0x0201. memcpy also allows p to be unaligned, which happens when absorb() has first taken single
// bytes.
inline std::uint64_t load64_le(const std::uint8_t* p) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
  } else {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
  }
}

inline void store64_le(std::uint8_t* p, std::uint64_t v) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &v, 8);
  } else {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
}

// std::rotl is defined for a count of 0, which the first lane of each round uses; a hand-written
// pair of shifts would shift by 64 there, which is undefined.
inline std::uint64_t rotl(std::uint64_t v, int n) { return std::rotl(v, n); }

}  // namespace

namespace {

// The rounds, compiled twice below: for any x86-64 and with BMI1/BMI2, whose
// and-not and flag-free rotations take a fifth off each permutation.
__attribute__((always_inline)) inline void permute(std::uint64_t state[25]) {
  std::uint64_t a0 = state[0]; std::uint64_t a1 = state[1]; std::uint64_t a2 = state[2]; std::uint64_t a3 = state[3]; std::uint64_t a4 = state[4]; std::uint64_t a5 = state[5]; std::uint64_t a6 = state[6]; std::uint64_t a7 = state[7]; std::uint64_t a8 = state[8]; std::uint64_t a9 = state[9]; std::uint64_t a10 = state[10]; std::uint64_t a11 = state[11]; std::uint64_t a12 = state[12]; std::uint64_t a13 = state[13]; std::uint64_t a14 = state[14]; std::uint64_t a15 = state[15]; std::uint64_t a16 = state[16]; std::uint64_t a17 = state[17]; std::uint64_t a18 = state[18]; std::uint64_t a19 = state[19]; std::uint64_t a20 = state[20]; std::uint64_t a21 = state[21]; std::uint64_t a22 = state[22]; std::uint64_t a23 = state[23]; std::uint64_t a24 = state[24];
  for (int round = 0; round < 24; ++round) {
    // Theta: c0 to c4 are the parities of the five columns, and each d mixes the parity of the
    // column before with that of the column after rotated by one.
    const std::uint64_t c0 = a0 ^ a5 ^ a10 ^ a15 ^ a20;
    const std::uint64_t c1 = a1 ^ a6 ^ a11 ^ a16 ^ a21;
    const std::uint64_t c2 = a2 ^ a7 ^ a12 ^ a17 ^ a22;
    const std::uint64_t c3 = a3 ^ a8 ^ a13 ^ a18 ^ a23;
    const std::uint64_t c4 = a4 ^ a9 ^ a14 ^ a19 ^ a24;
    const std::uint64_t d0 = c4 ^ rotl(c1, 1);
    const std::uint64_t d1 = c0 ^ rotl(c2, 1);
    const std::uint64_t d2 = c1 ^ rotl(c3, 1);
    const std::uint64_t d3 = c2 ^ rotl(c4, 1);
    const std::uint64_t d4 = c3 ^ rotl(c0, 1);
    // Rho, pi and chi are done together, one output row at a time. Each b is a source lane with
    // its column's d applied (lane 6 takes d1, since 6 mod 5 is 1), rotated by that lane's fixed
    // offset.
    const std::uint64_t b0 = rotl(a0 ^ d0, 0);
    const std::uint64_t b1 = rotl(a6 ^ d1, 44);
    const std::uint64_t b2 = rotl(a12 ^ d2, 43);
    const std::uint64_t b3 = rotl(a18 ^ d3, 21);
    const std::uint64_t b4 = rotl(a24 ^ d4, 14);
    const std::uint64_t n0 = b0 ^ (~b1 & b2);
    const std::uint64_t n1 = b1 ^ (~b2 & b3);
    const std::uint64_t n2 = b2 ^ (~b3 & b4);
    const std::uint64_t n3 = b3 ^ (~b4 & b0);
    const std::uint64_t n4 = b4 ^ (~b0 & b1);
    const std::uint64_t b5 = rotl(a3 ^ d3, 28);
    const std::uint64_t b6 = rotl(a9 ^ d4, 20);
    const std::uint64_t b7 = rotl(a10 ^ d0, 3);
    const std::uint64_t b8 = rotl(a16 ^ d1, 45);
    const std::uint64_t b9 = rotl(a22 ^ d2, 61);
    const std::uint64_t n5 = b5 ^ (~b6 & b7);
    const std::uint64_t n6 = b6 ^ (~b7 & b8);
    const std::uint64_t n7 = b7 ^ (~b8 & b9);
    const std::uint64_t n8 = b8 ^ (~b9 & b5);
    const std::uint64_t n9 = b9 ^ (~b5 & b6);
    const std::uint64_t b10 = rotl(a1 ^ d1, 1);
    const std::uint64_t b11 = rotl(a7 ^ d2, 6);
    const std::uint64_t b12 = rotl(a13 ^ d3, 25);
    const std::uint64_t b13 = rotl(a19 ^ d4, 8);
    const std::uint64_t b14 = rotl(a20 ^ d0, 18);
    const std::uint64_t n10 = b10 ^ (~b11 & b12);
    const std::uint64_t n11 = b11 ^ (~b12 & b13);
    const std::uint64_t n12 = b12 ^ (~b13 & b14);
    const std::uint64_t n13 = b13 ^ (~b14 & b10);
    const std::uint64_t n14 = b14 ^ (~b10 & b11);
    const std::uint64_t b15 = rotl(a4 ^ d4, 27);
    const std::uint64_t b16 = rotl(a5 ^ d0, 36);
    const std::uint64_t b17 = rotl(a11 ^ d1, 10);
    const std::uint64_t b18 = rotl(a17 ^ d2, 15);
    const std::uint64_t b19 = rotl(a23 ^ d3, 56);
    const std::uint64_t n15 = b15 ^ (~b16 & b17);
    const std::uint64_t n16 = b16 ^ (~b17 & b18);
    const std::uint64_t n17 = b17 ^ (~b18 & b19);
    const std::uint64_t n18 = b18 ^ (~b19 & b15);
    const std::uint64_t n19 = b19 ^ (~b15 & b16);
    const std::uint64_t b20 = rotl(a2 ^ d2, 62);
    const std::uint64_t b21 = rotl(a8 ^ d3, 55);
    const std::uint64_t b22 = rotl(a14 ^ d4, 39);
    const std::uint64_t b23 = rotl(a15 ^ d0, 41);
    const std::uint64_t b24 = rotl(a21 ^ d1, 2);
    const std::uint64_t n20 = b20 ^ (~b21 & b22);
    const std::uint64_t n21 = b21 ^ (~b22 & b23);
    const std::uint64_t n22 = b22 ^ (~b23 & b24);
    const std::uint64_t n23 = b23 ^ (~b24 & b20);
    const std::uint64_t n24 = b24 ^ (~b20 & b21);
    // The new lanes replace the old ones only after all five rows are done, because every row
    // reads source lanes from all over the old state.
    a0 = n0; a1 = n1; a2 = n2; a3 = n3; a4 = n4; a5 = n5; a6 = n6; a7 = n7; a8 = n8; a9 = n9; a10 = n10; a11 = n11; a12 = n12; a13 = n13; a14 = n14; a15 = n15; a16 = n16; a17 = n17; a18 = n18; a19 = n19; a20 = n20; a21 = n21; a22 = n22; a23 = n23; a24 = n24;
    // Iota touches lane 0 alone and is the only step that differs from round to round.
    a0 ^= kRoundConstants[round];
  }
  state[0] = a0; state[1] = a1; state[2] = a2; state[3] = a3; state[4] = a4; state[5] = a5; state[6] = a6; state[7] = a7; state[8] = a8; state[9] = a9; state[10] = a10; state[11] = a11; state[12] = a12; state[13] = a13; state[14] = a14; state[15] = a15; state[16] = a16; state[17] = a17; state[18] = a18; state[19] = a19; state[20] = a20; state[21] = a21; state[22] = a22; state[23] = a23; state[24] = a24;
}

void permute_portable(std::uint64_t state[25]) { permute(state); }

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
// permute is always inlined, so its body is compiled here with this function's target. The result
// equals the portable one, but a processor without these instructions would fault.
__attribute__((target("bmi,bmi2"))) void permute_bmi(std::uint64_t state[25]) { permute(state); }

using Permutation = void (*)(std::uint64_t*);
// Both features are needed, as the target enables both; a processor with only one gets the
// portable build.
Permutation chosen_permutation() {
  return __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") ? permute_bmi : permute_portable;
}
#endif

}  // namespace

void keccak_f1600(std::uint64_t state[25]) {
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
  // The processor is queried on the first call only; initialization of a local static is
  // thread-safe.
  static const Permutation permutation = chosen_permutation();
  permutation(state);
#else
  permute_portable(state);
#endif
}

Sponge::Sponge(std::size_t rate, std::uint8_t domain) : rate_(rate), domain_(domain) {
  // A multiple of 8 makes blocks end on lane boundaries, which the lane loops rely on. Staying
  // below 200 leaves at least one lane that input never reaches directly: rate 136 uses 17 lanes
  // and keeps 8 back.
  require(rate > 0 && rate < 200 && rate % 8 == 0, "keccak rate");
  std::memset(state_, 0, sizeof state_);
}

// The state still depends on everything absorbed, and the permutation can be inverted. A copied
// sponge has its own state and wipes it separately.
Sponge::~Sponge() { secure_wipe(state_, sizeof state_); }

void Sponge::absorb(ByteView data) {
  require(!squeezing_, "keccak absorb after squeeze");
  const std::uint8_t* in = data.data();
  std::size_t length = data.size();
  // Bytes up to the next lane boundary, then whole lanes, then the tail.
  while (length > 0 && position_ % 8 != 0) {
    // Byte 10 of a block goes into lane 1, shifted left by 16.
    state_[position_ / 8] ^= std::uint64_t{*in++} << (8 * (position_ % 8));
    --length;
    if (++position_ == rate_) {
      keccak_f1600(state_);
      position_ = 0;
    }
  }
  // Whole blocks while aligned on one.
  while (position_ == 0 && length >= rate_) {
    for (std::size_t i = 0; i < rate_ / 8; ++i) state_[i] ^= load64_le(in + 8 * i);
    keccak_f1600(state_);
    in += rate_;
    length -= rate_;
  }
  // Input that begins inside a block goes through here even when it is longer than a block, since
  // the loop above needs position_ at 0.
  while (length >= 8) {
    state_[position_ / 8] ^= load64_le(in);
    in += 8;
    length -= 8;
    position_ += 8;
    if (position_ == rate_) {
      keccak_f1600(state_);
      position_ = 0;
    }
  }
  // At most seven bytes remain and position_ is on a lane boundary below rate_, so this cannot
  // fill the block. absorb() therefore always leaves position_ below rate_, as the padding
  // requires.
  while (length > 0) {
    state_[position_ / 8] ^= std::uint64_t{*in++} << (8 * (position_ % 8));
    --length;
    ++position_;
  }
}

void Sponge::finish_absorbing() {
  // The domain byte follows the last message byte and 0x80 goes into the block's last byte. With
  // one byte free both land in it: 0x06 and 0x80 give 0x86.
  state_[position_ / 8] ^= std::uint64_t{domain_} << (8 * (position_ % 8));
  state_[(rate_ - 1) / 8] ^= std::uint64_t{0x80} << (8 * ((rate_ - 1) % 8));
  squeezing_ = true;
  position_ = rate_;  // the first squeeze permutes
}

void Sponge::squeeze(std::span<std::uint8_t> out) {
  // Even an empty request pads and ends absorbing.
  if (!squeezing_) finish_absorbing();
  std::uint8_t* dst = out.data();
  std::size_t length = out.size();
  while (length > 0) {
    // Output that stops exactly at a block's end leaves position_ at rate_, and the next call
    // permutes here.
    if (position_ == rate_) {
      keccak_f1600(state_);
      position_ = 0;
    }
    if (position_ % 8 == 0 && length >= 8) {
      // At least one lane is copied, as position_ is aligned and below rate_. For 32 bytes at rate
      // 136 this is min(32, 136) / 8 = 4 lanes.
      std::size_t lanes = std::min(length, rate_ - position_) / 8;
      for (std::size_t i = 0; i < lanes; ++i) store64_le(dst + 8 * i, state_[position_ / 8 + i]);
      dst += 8 * lanes;
      length -= 8 * lanes;
      position_ += 8 * lanes;
      continue;
    }
    *dst++ = static_cast<std::uint8_t>(state_[position_ / 8] >> (8 * (position_ % 8)));
    ++position_;
    --length;
  }
}

void Sponge::squeeze_blocks(std::uint8_t* out, std::size_t block_count) {
  if (!squeezing_) finish_absorbing();
  // After a 32-byte squeeze at rate 136, position_ is 32 and this fails.
  require(position_ == rate_, "keccak block squeeze off a block boundary");
  for (std::size_t b = 0; b < block_count; ++b) {
    // Permuting before each block and leaving position_ at rate_ lets squeeze() or another block
    // call continue with the next block.
    keccak_f1600(state_);
    for (std::size_t i = 0; i < rate_ / 8; ++i) store64_le(out + 8 * i, state_[i]);
    out += rate_;
  }
}

std::array<std::uint8_t, 32> sha3_256(ByteView message) {
  Sponge sponge(kSha3_256Rate, 0x06);
  sponge.absorb(message);
  // Left uninitialized because squeeze() fills all of it, here from a single block.
  std::array<std::uint8_t, 32> digest;
  sponge.squeeze(digest);
  return digest;
}

std::array<std::uint8_t, 64> sha3_512(ByteView message) {
  Sponge sponge(kSha3_512Rate, 0x06);
  sponge.absorb(message);
  std::array<std::uint8_t, 64> digest;
  sponge.squeeze(digest);
  return digest;
}

void shake256(std::span<std::uint8_t> out, ByteView message) {
  Shake256 sponge;
  sponge.absorb(message);
  sponge.squeeze(out);
}

}  // namespace orbanite::keccak
