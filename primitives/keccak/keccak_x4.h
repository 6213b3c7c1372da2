// Four SHAKE instances side by side, permuted together in 256-bit registers:
// the Kyber matrix and noise sampling draw four polynomials at once, the
// candidate test hashes four capsules. Only for processors with AVX2 (the
// caller checks).
#pragma once

#include <cstddef>
#include <cstdint>

namespace orbanite::keccak {

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define ORBANITE_KECCAK_X4 1
#else
#define ORBANITE_KECCAK_X4 0
#endif

#if ORBANITE_KECCAK_X4

// lanes[i][k] is lane i of state k.
void keccak_f1600_x4(std::uint64_t lanes[25][4]);

class ShakeX4 {
 public:
  // Absorbs four messages of one length (shorter than the rate) with the
  // SHAKE padding; rate is 168 (SHAKE-128) or 136 (SHAKE-256).
  ShakeX4(std::size_t rate, const std::uint8_t* const messages[4], std::size_t length);
  ~ShakeX4();
  ShakeX4(const ShakeX4&) = delete;
  ShakeX4& operator=(const ShakeX4&) = delete;

  // The next block_count whole blocks of each stream.
  void squeeze_blocks(std::uint8_t* const out[4], std::size_t block_count);

 private:
  alignas(32) std::uint64_t lanes_[25][4];
  std::size_t rate_;
};

// One short-output sponge over four messages of one length (any length):
// rate 136 and domain 0x06 is SHA3-256, rate 72 and 0x06 SHA3-512, rate 136
// and 0x1f SHAKE-256. out_length is at most the rate.
void sponge_x4(std::size_t rate, std::uint8_t domain, const std::uint8_t* const messages[4], std::size_t length,
               std::uint8_t* const out[4], std::size_t out_length);

#endif

}  // namespace orbanite::keccak
