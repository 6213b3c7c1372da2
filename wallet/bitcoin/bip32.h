// BIP32 private derivation over secp256k1: the master key of a seed, hardened
// and normal child private keys, and compressed public keys. Only what the
// wallet's test-network key and the Bitcoin payment need; no extended-key
// serialisation.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "primitives/common/bytes.h"
#include "primitives/common/result.h"

namespace orbanite::bitcoin {

inline constexpr std::uint32_t kHardenedIndex = 0x80000000u;
inline constexpr std::size_t kPrivateKeyBytes = 32;
inline constexpr std::size_t kChainCodeBytes = 32;

using CompressedPublicKey = std::array<std::uint8_t, 33>;

// Both halves are secret: the chain code with any child private key gives
// the parent's.
struct ExtendedPrivateKey {
  SecretBytes private_key;  // 32 bytes, 0 < k < n
  SecretBytes chain_code;   // 32 bytes
};

// The master key of a 16- to 64-byte seed (HMAC-SHA512 keyed "Bitcoin seed").
Result<ExtendedPrivateKey> master_key_from_seed(ByteView seed);
// Child `index`; indexes from kHardenedIndex on are hardened.
Result<ExtendedPrivateKey> derive_child(const ExtendedPrivateKey& parent, std::uint32_t index);

// "m", "m/0'/1", "m/84'/1'/0'/0/0" (h or H also marks a hardened index).
// nullopt for anything else, or an index of 2^31 or more.
std::optional<std::vector<std::uint32_t>> parse_derivation_path(std::string_view path);
Result<ExtendedPrivateKey> derive_path(ByteView seed, std::string_view path);

// nullopt when the key is not 32 bytes or not in 1..n-1.
std::optional<CompressedPublicKey> compressed_public_key(ByteView private_key);

}  // namespace orbanite::bitcoin
