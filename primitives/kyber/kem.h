// Kyber-768 as the round-3 CRYSTALS-Kyber submission specifies it (not the
// later ML-KEM standard, whose key generation hash and shared secret differ).
// Every operation runs in constant time on secret data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "primitives/common/bytes.h"
#include "primitives/common/result.h"

namespace orbanite::kyber {

inline constexpr std::size_t kPublicKeyBytes = 1184;
inline constexpr std::size_t kSecretKeyBytes = 2400;
inline constexpr std::size_t kCiphertextBytes = 1088;
inline constexpr std::size_t kSharedSecretBytes = 32;
inline constexpr std::size_t kKeypairRandomBytes = 64;        // d, then z
inline constexpr std::size_t kEncapsulationRandomBytes = 32;

struct KeyPair {
  Bytes public_key;         // 1,184 bytes
  SecretBytes secret_key;   // 2,400 bytes
};

struct Encapsulation {
  Bytes capsule;              // 1,088 bytes
  SecretBytes shared_secret;  // 32 bytes
};

enum class KemError {
  kInvalidInput,  // a key or capsule of the wrong length
  kRandomBytes,   // the generator did not deliver its bytes
};

// A value or a KemError. The callers map the kind to their own texts.
template <typename T>
using KemResult = Expected<T, KemError>;

// Fills the span completely and returns true, or returns false.
using RandomGenerator = std::function<bool(std::span<std::uint8_t>)>;
// The calling thread's secure random generator.
RandomGenerator thread_random_generator();

// Key generation from 64 given bytes: the seed d, then the implicit-rejection
// value z. random64 must be 64 bytes (precondition).
KeyPair keypair_derand(ByteView random64);
// Key generation drawing its 64 bytes from the generator.
KemResult<KeyPair> keypair(const RandomGenerator& generator);

// Encapsulation from 32 given random bytes (precondition: 32 bytes).
KemResult<Encapsulation> encapsulate_derand(ByteView public_key, ByteView random32);
// Encapsulation drawing 32 bytes from the generator. A key of other than
// 1,184 bytes gives kInvalidInput before anything is drawn.
KemResult<Encapsulation> kyber_encapsulate(ByteView public_key, const RandomGenerator& generator);

// Full decapsulation with implicit rejection: any 1,088-byte capsule gives a
// 32-byte secret (a pseudo-random one derived from z when the capsule does
// not re-encrypt). Wrong key or capsule lengths give kInvalidInput.
KemResult<SecretBytes> decapsulate(ByteView secret_key, ByteView capsule);

// The chain scan's cheaper test: CPA decryption and the shared secret derived
// from the recovered message, without the re-encryption check. For an honest
// capsule it equals decapsulate(). For a forged one it may differ from it,
// and may even open a payload the forger built: whatever it opens must be
// confirmed with decapsulate() before it is believed, or the answer becomes
// an oracle on the secret key.
KemResult<SecretBytes> candidate_shared_secret(ByteView secret_key, ByteView capsule);

// The candidate test for many capsules to one key, for a scan that holds
// several outputs: entry i is what candidate_shared_secret(secret_key,
// capsules[i]) gives (kInvalidInput for a capsule of the wrong length, for
// every entry when the key has the wrong length). Where the processor has
// AVX2 it opens four capsules at a time and hashes them side by side.
std::vector<KemResult<SecretBytes>> candidate_shared_secrets(ByteView secret_key, std::span<const ByteView> capsules);

}  // namespace orbanite::kyber
