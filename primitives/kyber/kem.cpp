/*
 * Builds the key encapsulation on top of the CPA encryption by hashing. The public functions pick
 * the backend and pass to their namesakes in detail, which hold the work. Encapsulation hashes a
 * message with the public key's hash to get a key half and the encryption coins, then derives the
 * secret from the key half and the capsule's hash. Decapsulation recovers the message, repeats
 * that encryption and compares, while the candidate functions stop before the comparison. The
 * secret key carries the public key and its hash, so opening a capsule needs no other input.
 */
#include "primitives/kyber/kem.h"

#include <openssl/rand.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "primitives/keccak/keccak.h"
#include "primitives/keccak/keccak_x4.h"
#include "primitives/kyber/avx2.h"
#include "primitives/kyber/indcpa.h"
#include "primitives/kyber/kem_backend.h"
#include "primitives/kyber/params.h"
#include "primitives/kyber/verify.h"
#include "primitives/precondition.h"

namespace orbanite::kyber {
namespace {

// Ties the literal sizes of kem.h to the parameters; the code below passes buffers of one kind to
// functions declared with the other.
static_assert(kPublicKeyBytes == kCpaPublicKeyBytes);
static_assert(kCiphertextBytes == kCpaCiphertextBytes);
static_assert(kSecretKeyBytes == kCpaSecretKeyBytes + kCpaPublicKeyBytes + 2 * kSymBytes);

// Secret key layout: CPA secret key, public key, SHA3-256(public key), z.
constexpr std::size_t kSkPublicKeyOffset = kCpaSecretKeyBytes;
// With the sizes in kem.h the public key starts at 1152, its hash at 2336 and z at 2368, ending at
// 2400.
constexpr std::size_t kSkKeyHashOffset = kSkPublicKeyOffset + kCpaPublicKeyBytes;
constexpr std::size_t kSkRejectionOffset = kSkKeyHashOffset + kSymBytes;

// SHAKE-256(key || capsule hash), 32 bytes.
SecretBytes derive_shared_secret(const std::uint8_t key[kSymBytes], const std::uint8_t capsule_hash[kSymBytes]) {
  // Two absorbs give the same result as one over the joined 64 bytes, which is how the four-lane
  // code feeds it.
  keccak::Shake256 kdf;
  kdf.absorb(ByteView(key, kSymBytes));
  kdf.absorb(ByteView(capsule_hash, kSymBytes));
  SecretBytes shared(kSharedSecretBytes);
  kdf.squeeze(shared.span());
  return shared;
}

// SHAKE-256(key || SHA3-256(capsule)).
SecretBytes derive_shared_secret(const std::uint8_t key[kSymBytes], ByteView capsule) {
  const auto capsule_hash = keccak::sha3_256(capsule);
  return derive_shared_secret(key, capsule_hash.data());
}

// The re-encryption's matrix with, where AVX2 runs, SHA3-256 of message
// (the capsule or the public key) in the four-way lane the matrix leaves
// free; without AVX2 the matrix comes with cpa_encrypt() and the hash alone.
struct MatrixAndHash {
#if ORBANITE_KYBER_AVX2
  std::array<PolyVec, kK> transposed_matrix;
#endif
  // Which message this covers depends on the caller: encapsulation needs the public key's hash,
  // decapsulation the capsule's.
  std::array<std::uint8_t, kSymBytes> hash;
};

// On the portable path only the hash is filled in. encrypt_with() must therefore get the same
// backend and the same public key as this call, or it would use a matrix that was never set or
// belongs to another key.
void matrix_and_hash(MatrixAndHash& out, const std::uint8_t public_key[kPublicKeyBytes], ByteView message,
                     Backend backend) {
#if ORBANITE_KYBER_AVX2
  if (backend == Backend::kAvx2) {
    return avx2::generate_matrix_and_hash(out.transposed_matrix, public_key + kPolyVecBytes, true, message,
                                          out.hash.data());
  }
#endif
  out.hash = keccak::sha3_256(message);
}

void encrypt_with(std::uint8_t ct[kCiphertextBytes], const std::uint8_t message[kSymBytes],
                  const std::uint8_t public_key[kPublicKeyBytes], const std::uint8_t coins[kSymBytes],
                  const MatrixAndHash& prepared, Backend backend) {
#if ORBANITE_KYBER_AVX2
  if (backend == Backend::kAvx2) return avx2::cpa_encrypt(ct, message, public_key, coins, prepared.transposed_matrix);
#endif
  cpa_encrypt(ct, message, public_key, coins, backend);
}

// (K̄, coins) = SHA3-512(message || key hash).
std::array<std::uint8_t, 64> hash_message_and_key(const std::uint8_t message[kSymBytes],
                                                  const std::uint8_t key_hash[kSymBytes]) {
  // Holds the message in plain form, hence the wipe. The returned array is just as secret, and
  // wiping it is left to the caller.
  std::uint8_t input[2 * kSymBytes];
  std::memcpy(input, message, kSymBytes);
  std::memcpy(input + kSymBytes, key_hash, kSymBytes);
  auto out = keccak::sha3_512(input);
  secure_wipe(input, sizeof input);
  return out;
}

#if ORBANITE_KECCAK_X4
// Four candidate tests to one key (lengths already checked): the CPA
// decryptions one by one, then each hash four lanes wide.
std::array<SecretBytes, 4> candidate_shared_secret_x4(ByteView secret_key, const std::array<ByteView, 4>& capsules,
                                                      Backend backend) {
  const std::uint8_t* sk = secret_key.data();
  std::uint8_t messages[4][2 * kSymBytes];  // message || key hash
  std::uint8_t key_and_coins[4][64];
  std::uint8_t hashed[4][2 * kSymBytes];    // K̄ || SHA3-256(capsule)
  const std::uint8_t* inputs[4];
  std::uint8_t* outputs[4];
  for (int k = 0; k < 4; ++k) {
    // The decrypted message fills the first 32 bytes and the stored key hash the next 32, so each
    // buffer is the input hash_message_and_key() would build.
    cpa_decrypt(messages[k], capsules[k].data(), sk, backend);
    std::memcpy(messages[k] + kSymBytes, sk + kSkKeyHashOffset, kSymBytes);
    inputs[k] = messages[k];
    outputs[k] = key_and_coins[k];
  }
  keccak::sponge_x4(keccak::kSha3_512Rate, 0x06, inputs, 2 * kSymBytes, outputs, 64);
  // Only the first half of each output, K̄, is carried on. The coins in the second half go unused
  // because nothing is encrypted again here.
  for (int k = 0; k < 4; ++k) {
    std::memcpy(hashed[k], key_and_coins[k], kSymBytes);
    inputs[k] = capsules[k].data();
    outputs[k] = hashed[k] + kSymBytes;
  }
  // The lanes share one input length, so every capsule must be exactly kCiphertextBytes long; the
  // caller filters out the others.
  keccak::sponge_x4(keccak::kSha3_256Rate, 0x06, inputs, kCiphertextBytes, outputs, kSymBytes);
  std::array<SecretBytes, 4> shared;
  for (int k = 0; k < 4; ++k) {
    // The buffer must exist before its address is taken, as the last hash writes straight into the
    // returned secrets.
    shared[k] = SecretBytes(kSharedSecretBytes);
    inputs[k] = hashed[k];
    outputs[k] = shared[k].data();
  }
  keccak::sponge_x4(keccak::kShake256Rate, 0x1f, inputs, 2 * kSymBytes, outputs, kSharedSecretBytes);
  secure_wipe(messages, sizeof messages);
  secure_wipe(key_and_coins, sizeof key_and_coins);
  secure_wipe(hashed, sizeof hashed);
  return shared;
}
#endif

}  // namespace

RandomGenerator thread_random_generator() {
  return [](std::span<std::uint8_t> out) {
    for (std::size_t done = 0; done < out.size();) {
      // RAND_bytes takes an int length, so larger requests are split: 3221225472 bytes become
      // 2147483647 and then 1073741825. An empty span succeeds without a call. On failure the span
      // may be partly filled and must not be used.
      const std::size_t chunk = std::min<std::size_t>(out.size() - done, INT_MAX);
      if (RAND_bytes(out.data() + done, static_cast<int>(chunk)) != 1) return false;
      done += chunk;
    }
    return true;
  };
}

KemResult<KeyPair> keypair(const RandomGenerator& generator) {
  SecretBytes random(kKeypairRandomBytes);
  // The first test catches an empty std::function, which would throw if called.
  if (!generator || !generator(random.span())) return KemError::kRandomBytes;
  return keypair_derand(random);
}

KemResult<Encapsulation> kyber_encapsulate(ByteView public_key, const RandomGenerator& generator) {
  if (public_key.size() != kPublicKeyBytes) return KemError::kInvalidInput;
  SecretBytes random(kEncapsulationRandomBytes);
  if (!generator || !generator(random.span())) return KemError::kRandomBytes;
  return encapsulate_derand(public_key, random);
}

KeyPair keypair_derand(ByteView random64) { return detail::keypair_derand(random64, preferred_backend()); }

KemResult<Encapsulation> encapsulate_derand(ByteView public_key, ByteView random32) {
  return detail::encapsulate_derand(public_key, random32, preferred_backend());
}

KemResult<SecretBytes> decapsulate(ByteView secret_key, ByteView capsule) {
  return detail::decapsulate(secret_key, capsule, preferred_backend());
}

KemResult<SecretBytes> candidate_shared_secret(ByteView secret_key, ByteView capsule) {
  return detail::candidate_shared_secret(secret_key, capsule, preferred_backend());
}

std::vector<KemResult<SecretBytes>> candidate_shared_secrets(ByteView secret_key, std::span<const ByteView> capsules) {
  return detail::candidate_shared_secrets(secret_key, capsules, preferred_backend());
}

namespace detail {

KeyPair keypair_derand(ByteView random64, Backend backend) {
  // A wrong length here is the caller's mistake and breaks a precondition; it is not reported as a
  // KemError.
  require(random64.size() == kKeypairRandomBytes, "kyber key generation takes 64 random bytes");
  KeyPair pair;
  pair.public_key.resize(kPublicKeyBytes);
  pair.secret_key = SecretBytes(kSecretKeyBytes);
  std::uint8_t* sk = pair.secret_key.data();
  // Uses only the first 32 bytes, the seed d. The key hash is written directly into its place in
  // the secret key, past the part that the CPA key fills.
  cpa_keypair(pair.public_key.data(), sk, random64.data(), sk + kSkKeyHashOffset, backend);
  std::memcpy(sk + kSkPublicKeyOffset, pair.public_key.data(), kPublicKeyBytes);
  // The second half of the random bytes becomes z, independent of d; decapsulate() uses it for
  // rejected capsules.
  std::memcpy(sk + kSkRejectionOffset, random64.data() + kSymBytes, kSymBytes);
  return pair;
}

KemResult<Encapsulation> encapsulate_derand(ByteView public_key, ByteView random32, Backend backend) {
  require(random32.size() == kEncapsulationRandomBytes, "kyber encapsulation takes 32 random bytes");
  if (public_key.size() != kPublicKeyBytes) return KemError::kInvalidInput;
  // The raw generator output is hashed before use, as round 3 specifies.
  auto message = keccak::sha3_256(random32);
  MatrixAndHash prepared;  // the hash is of the public key
  matrix_and_hash(prepared, public_key.data(), public_key, backend);
  auto key_and_coins = hash_message_and_key(message.data(), prepared.hash.data());
  Encapsulation result;
  result.capsule.resize(kCiphertextBytes);
  // The first half of key_and_coins is K̄ and the second the coins. The encryption depends only on
  // message, key and coins, which is what lets decapsulate() reproduce the capsule byte for byte.
  encrypt_with(result.capsule.data(), message.data(), public_key.data(), key_and_coins.data() + kSymBytes, prepared,
               backend);
  // Must follow the encryption, since the finished capsule is hashed into the secret.
  result.shared_secret = derive_shared_secret(key_and_coins.data(), result.capsule);
  secure_wipe(message.data(), message.size());
  secure_wipe(key_and_coins.data(), key_and_coins.size());
  return result;
}

KemResult<SecretBytes> decapsulate(ByteView secret_key, ByteView capsule, Backend backend) {
  if (secret_key.size() != kSecretKeyBytes || capsule.size() != kCiphertextBytes) return KemError::kInvalidInput;
  const std::uint8_t* sk = secret_key.data();
  std::uint8_t message[kSymBytes];
  cpa_decrypt(message, capsule.data(), sk, backend);
  // Uses the stored key hash, so the public key is not hashed again. For an honest capsule this
  // gives the K̄ and coins of the sender.
  auto key_and_coins = hash_message_and_key(message, sk + kSkKeyHashOffset);
  MatrixAndHash prepared;  // the hash is of the capsule
  matrix_and_hash(prepared, sk + kSkPublicKeyOffset, capsule, backend);
  std::uint8_t reencrypted[kCiphertextBytes];
  encrypt_with(reencrypted, message, sk + kSkPublicKeyOffset, key_and_coins.data() + kSymBytes, prepared, backend);
  // Implicit rejection: a capsule that does not re-encrypt keys the
  // derivation with z instead of K̄, chosen without a branch.
  const std::uint64_t rejected = differs(capsule.data(), reencrypted, kCiphertextBytes);
  // Replaces only K̄, and must come after the re-encryption has used the coins. Both outcomes then
  // go through the same derivation with the same capsule hash, so the caller gets no sign of a
  // rejection.
  conditional_copy(key_and_coins.data(), sk + kSkRejectionOffset, kSymBytes, rejected);
  SecretBytes shared = derive_shared_secret(key_and_coins.data(), prepared.hash.data());
  secure_wipe(message, sizeof message);
  secure_wipe(key_and_coins.data(), key_and_coins.size());
  // For a forged capsule this is an encryption of whatever the secret key made of it, so it is
  // wiped too.
  secure_wipe(reencrypted, sizeof reencrypted);
  return shared;
}

KemResult<SecretBytes> candidate_shared_secret(ByteView secret_key, ByteView capsule, Backend backend) {
  if (secret_key.size() != kSecretKeyBytes || capsule.size() != kCiphertextBytes) return KemError::kInvalidInput;
  const std::uint8_t* sk = secret_key.data();
  std::uint8_t message[kSymBytes];
  cpa_decrypt(message, capsule.data(), sk, backend);
  auto key_and_coins = hash_message_and_key(message, sk + kSkKeyHashOffset);
  // Always keyed with K̄: z is not read and nothing is compared, so a capsule that decapsulate()
  // would reject still gets a secret from its decrypted message.
  SecretBytes shared = derive_shared_secret(key_and_coins.data(), capsule);
  secure_wipe(message, sizeof message);
  secure_wipe(key_and_coins.data(), key_and_coins.size());
  return shared;
}

std::vector<KemResult<SecretBytes>> candidate_shared_secrets(ByteView secret_key, std::span<const ByteView> capsules,
                                                              Backend backend) {
  std::vector<KemResult<SecretBytes>> results;
  results.reserve(capsules.size());
  // Every entry starts as an error and only computed ones are overwritten, so skipped capsules
  // keep their position and their kInvalidInput.
  for (std::size_t i = 0; i < capsules.size(); ++i) results.emplace_back(KemError::kInvalidInput);
  if (secret_key.size() != kSecretKeyBytes) return results;
  // Original indices of the usable capsules, packed. If entry 1 of four has the wrong length this
  // is 0, 2, 3, and results are written back through it.
  std::vector<std::size_t> valid;
  for (std::size_t i = 0; i < capsules.size(); ++i) {
    if (capsules[i].size() == kCiphertextBytes) valid.push_back(i);
  }
  std::size_t done = 0;
#if ORBANITE_KECCAK_X4
  if (backend == Backend::kAvx2) {
    // Groups of four; a short group of two or three repeats its first capsule
    // in the spare lanes and drops their output. A single one left over goes
    // alone, which costs less than four lanes.
    for (; valid.size() - done >= 2; done += std::min<std::size_t>(4, valid.size() - done)) {
      const std::size_t group = std::min<std::size_t>(4, valid.size() - done);
      std::array<ByteView, 4> lanes;
      // A group of three fills the lanes with its capsules 0, 1, 2, 0.
      for (std::size_t k = 0; k < 4; ++k) lanes[k] = capsules[valid[done + (k < group ? k : 0)]];
      auto secrets = candidate_shared_secret_x4(secret_key, lanes, backend);
      for (std::size_t k = 0; k < group; ++k) results[valid[done + k]] = std::move(secrets[k]);
    }
  }
#endif
  // Takes the single capsule left by the groups, or all of them when the four-lane code did not
  // run.
  for (; done < valid.size(); ++done) results[valid[done]] = candidate_shared_secret(secret_key, capsules[valid[done]], backend);
  return results;
}

}  // namespace detail

}  // namespace orbanite::kyber
