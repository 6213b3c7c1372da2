// Keccak-f[1600] and the sponges built on it: SHA3-256, SHA3-512 and the
// SHAKE extendable-output functions with incremental squeezing (the Kyber
// matrix sampler squeezes one block at a time).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "primitives/common/bytes.h"

namespace orbanite::keccak {

inline constexpr std::size_t kShake128Rate = 168;
inline constexpr std::size_t kShake256Rate = 136;
inline constexpr std::size_t kSha3_256Rate = 136;
inline constexpr std::size_t kSha3_512Rate = 72;

// The iota constants of the 24 rounds.
inline constexpr std::uint64_t kRoundConstants[24] = {
    0x0000000000000001ULL, 0x0000000000008082ULL, 0x800000000000808aULL,
    0x8000000080008000ULL, 0x000000000000808bULL, 0x0000000080000001ULL,
    0x8000000080008081ULL, 0x8000000000008009ULL, 0x000000000000008aULL,
    0x0000000000000088ULL, 0x0000000080008009ULL, 0x000000008000000aULL,
    0x000000008000808bULL, 0x800000000000008bULL, 0x8000000000008089ULL,
    0x8000000000008003ULL, 0x8000000000008002ULL, 0x8000000000000080ULL,
    0x000000000000800aULL, 0x800000008000000aULL, 0x8000000080008081ULL,
    0x8000000000008080ULL, 0x0000000080000001ULL, 0x8000000080008008ULL,
};

// The permutation on 25 lanes (lane x + 5y at index x + 5y).
void keccak_f1600(std::uint64_t state[25]);

// A sponge with a fixed rate and domain byte. absorb() any number of times,
// then squeeze() any number of times; absorbing after squeezing is a misuse
// and ends the task (precondition).
class Sponge {
 public:
  Sponge(std::size_t rate, std::uint8_t domain);
  ~Sponge();
  Sponge(const Sponge&) = default;
  Sponge& operator=(const Sponge&) = default;

  void absorb(ByteView data);
  void squeeze(std::span<std::uint8_t> out);
  // Whole rate-sized blocks, straight from the state (first squeeze only,
  // or after other whole blocks): what the matrix sampler uses.
  void squeeze_blocks(std::uint8_t* out, std::size_t block_count);
  std::size_t rate() const { return rate_; }

 private:
  void finish_absorbing();

  std::uint64_t state_[25];
  std::size_t rate_;
  std::size_t position_ = 0;  // byte offset inside the current block
  std::uint8_t domain_;
  bool squeezing_ = false;
};

class Shake128 : public Sponge {
 public:
  Shake128() : Sponge(kShake128Rate, 0x1f) {}
};
class Shake256 : public Sponge {
 public:
  Shake256() : Sponge(kShake256Rate, 0x1f) {}
};

std::array<std::uint8_t, 32> sha3_256(ByteView message);
std::array<std::uint8_t, 64> sha3_512(ByteView message);
// SHAKE-256 of message, out.size() bytes.
void shake256(std::span<std::uint8_t> out, ByteView message);

}  // namespace orbanite::keccak
