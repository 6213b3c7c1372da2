// Winternitz one-time signatures over SHA-512: 66 chains of 256 steps (64
// digest bytes and a 16-bit checksum), each step keyed by the key's public
// pepper. A key pair signs one digest only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "primitives/common/bytes.h"
#include "primitives/common/hash.h"

namespace orbanite {

inline constexpr std::size_t kWotsChainCount = 66;
inline constexpr std::size_t kWotsValueSize = 64;
inline constexpr std::size_t kWotsPepperSize = 32;
inline constexpr std::size_t kWotsSteps = 256;
// hex(pepper) "_" hex(key digest)
inline constexpr std::size_t kWotsPublicKeyTextSize = 2 * kWotsPepperSize + 1 + 2 * kWotsValueSize;

using WotsPepper = std::array<std::uint8_t, kWotsPepperSize>;

// Never serialised. The chain starts are the secret: they wipe themselves
// when the key pair is dropped. Move-only, so a key is not copied by accident.
struct WotsKeypair {
  std::vector<SecretBytes> secret_chains;  // 66 starts of 64 bytes, chain 0 first
  std::string public_key;                  // 193 characters
  WotsPepper pepper{};
};

// SHA-512(value ‖ pepper ‖ 0x00 ‖ chain ‖ step); value of any length.
Sha512Digest wots_chain_step(ByteView value, const WotsPepper& pepper, std::uint8_t chain, std::uint8_t step);

// The key pair of one index of a wallet: the seed is the first 32 bytes of
// the master seed (a precondition).
WotsKeypair wots_keygen_from_seed(ByteView seed, std::uint32_t key_index);

// A throw-away key pair from the calling thread's secure random generator.
WotsKeypair wots_keygen_random();

// The 66 signature texts of a digest (lowercase hex, chain order). Needs at
// least 66 secret chains (a precondition); further chains are ignored.
std::vector<std::string> wots_sign(std::span<const SecretBytes> secret_chains, const WotsPepper& pepper,
                                   const Sha512Digest& digest);

// The 66 step counts a digest asks of the chains: its 64 bytes, then the
// checksum 0x4000 - sum(bytes) as two big-endian bytes.
std::array<std::uint8_t, kWotsChainCount> wots_message_steps(const Sha512Digest& digest);

// Many key pairs at once, spread over the cores (threads = 0: all of them).
// Index search: the key pairs of first_index, first_index + 1, ... in order.
std::vector<WotsKeypair> wots_keygen_from_seed_batch(ByteView seed, std::uint32_t first_index, std::size_t count,
                                                     unsigned threads = 0);
// Ring filling: count random key pairs.
std::vector<WotsKeypair> wots_keygen_random_batch(std::size_t count, unsigned threads = 0);

}  // namespace orbanite
