// SHA-512 without a library call per hash: the WOTS chains hash millions of
// fixed 99-byte messages, where OpenSSL's per-call lookup and buffering would
// cost more than the compression itself. Internal to the WOTS module and its
// tests; everyone else uses primitives/common/hash.h.
#pragma once

#include <array>
#include <cstdint>

#include "primitives/common/bytes.h"
#include "primitives/common/hash.h"

namespace orbanite::wots_detail {

using Sha512State = std::array<std::uint64_t, 8>;

inline constexpr Sha512State kSha512Initial = {
    0x6a09e667f3bcc908ULL, 0xbb67ae8584caa73bULL, 0x3c6ef372fe94f82bULL, 0xa54ff53a5f1d36f1ULL,
    0x510e527fade682d1ULL, 0x9b05688c2b3e6c1fULL, 0x1f83d9abfb41bd6bULL, 0x5be0cd19137e2179ULL};

// One compression of a block given as 16 big-endian words.
void sha512_compress(Sha512State& state, const std::uint64_t block[16]);

// The whole digest of a message of any length, padding included.
Sha512Digest sha512_of(ByteView message);

// The fixed chain-step message: a 64-byte value (8 words), the 32-byte pepper
// (4 words), then 0x00, the chain index and the step number, which with the
// padding fit one block. Working on words keeps a chain run free of byte
// conversions between steps.
struct ChainBlock {
  std::uint64_t pepper_words[4];

  // The word holding 0x00, chain, step, the 0x80 padding byte and zeros.
  static constexpr std::uint64_t tail_word(std::uint8_t chain, std::uint8_t step) {
    return (std::uint64_t{chain} << 48) | (std::uint64_t{step} << 40) | (std::uint64_t{0x80} << 32);
  }
  static constexpr std::uint64_t kLengthBits = 99 * 8;

  // value <- SHA-512(value ‖ pepper ‖ 0x00 ‖ chain ‖ step), for steps
  // first .. last-1 in order.
  void run(std::uint64_t value[8], std::uint8_t chain, unsigned first, unsigned last) const;
};

ChainBlock make_chain_block(const std::array<std::uint8_t, 32>& pepper);

// Big-endian conversions between 64 bytes and 8 words.
void load_words(const std::uint8_t* bytes, std::uint64_t words[8]);
void store_words(const std::uint64_t words[8], std::uint8_t* bytes);

}  // namespace orbanite::wots_detail
