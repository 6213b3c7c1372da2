/*
 * Exercises the Kyber key encapsulation calls at their edges: wrong lengths, a refusing random
 * generator, forged capsules, a capsule made for another key, and batches set against single
 * calls. Most key pairs come from a fixed byte fill, so a failure repeats from run to run. Errors
 * come back in a result object, which the tests ask with ok() before they read an error or compare
 * a value. The detail:: calls take the backend as an argument, so one test can hold portable and
 * AVX2 batches to the same single answers.
 */
#include <gtest/gtest.h>

#include <vector>

#include "primitives/common/encoding.h"
#include "primitives/kyber/backend.h"
#include "primitives/kyber/kem.h"
#include "primitives/kyber/kem_backend.h"
#include "primitives/kyber/wallet_keypair.h"

namespace orbanite::kyber {
namespace {

KeyPair fixed_pair(std::uint8_t fill = 7) {
  // The same fill gives the same pair on every run; the test with two recipients passes 1 and 2 to
  // get two different pairs.
  Bytes random(kKeypairRandomBytes, fill);
  return keypair_derand(random);
}

// A generator that counts its calls and may refuse.
struct CountingGenerator {
  int calls = 0;
  bool succeed = true;
  RandomGenerator get() {
    // The lambda keeps a pointer to this object, so the CountingGenerator must outlive the
    // generator it hands out. It also reads succeed at call time, not when get() ran.
    return [this](std::span<std::uint8_t> out) {
      ++calls;
      // The buffer is filled even when the call then reports failure, so a caller that looked at
      // the bytes and not at the return value would not notice the refusal.
      for (auto& b : out) b = 0x5a;
      return succeed;
    };
  }
};

TEST(KyberKem, EncapsulationRejectsKeysOfTheWrongLengthBeforeDrawing) {
  const KeyPair pair = fixed_pair();
  // One byte short and one byte long catch a check that tests only one side; the secret key's
  // length stands for a caller passing the wrong half of the pair.
  for (std::size_t length : {std::size_t{0}, kPublicKeyBytes - 1, kPublicKeyBytes + 1, kSecretKeyBytes}) {
    Bytes key(pair.public_key.begin(), pair.public_key.end());
    // Cutting or zero-padding a valid key leaves the length as the thing that is wrong with it.
    key.resize(length, 0);
    CountingGenerator generator;
    auto result = kyber_encapsulate(key, generator.get());
    ASSERT_FALSE(result.ok()) << length;
    EXPECT_EQ(result.error(), KemError::kInvalidInput) << length;
    EXPECT_EQ(generator.calls, 0) << length;
  }
}

TEST(KyberKem, GeneratorFailureIsTheRandomBytesError) {
  const KeyPair pair = fixed_pair();
  CountingGenerator generator;
  generator.succeed = false;
  auto result = kyber_encapsulate(pair.public_key, generator.get());
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), KemError::kRandomBytes);
  // Exactly one call: a refusal is passed on at once and not retried.
  EXPECT_EQ(generator.calls, 1);
  // A default-constructed generator must end in the same error; an exception from calling it would
  // fail the test.
  auto empty = kyber_encapsulate(pair.public_key, RandomGenerator{});
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error(), KemError::kRandomBytes);
  auto no_keys = keypair(generator.get());
  ASSERT_FALSE(no_keys.ok());
  EXPECT_EQ(no_keys.error(), KemError::kRandomBytes);
}

TEST(KyberKem, EncapsulationUsesTheGivenGenerator) {
  const KeyPair pair = fixed_pair();
  CountingGenerator generator;
  auto drawn = kyber_encapsulate(pair.public_key, generator.get());
  ASSERT_TRUE(drawn.ok());
  // These 32 bytes are what CountingGenerator writes. Equal capsules and secrets therefore show
  // that the drawn bytes are used as they come and that no other randomness is mixed in.
  auto given = encapsulate_derand(pair.public_key, Bytes(32, 0x5a));
  ASSERT_TRUE(given.ok());
  EXPECT_EQ(drawn->capsule, given->capsule);
  EXPECT_EQ(hex_encode(drawn->shared_secret), hex_encode(given->shared_secret));
}

TEST(KyberKem, TwoEncapsulationsToOneKeyDiffer) {
  const KeyPair pair = fixed_pair();
  auto first = kyber_encapsulate(pair.public_key, thread_random_generator());
  auto second = kyber_encapsulate(pair.public_key, thread_random_generator());
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_EQ(first->capsule.size(), kCiphertextBytes);
  EXPECT_EQ(first->shared_secret.size(), kSharedSecretBytes);
  EXPECT_NE(first->capsule, second->capsule);
  EXPECT_NE(hex_encode(first->shared_secret), hex_encode(second->shared_secret));
}

TEST(KyberKem, DecapsulationAndCandidateRejectWrongLengths) {
  const KeyPair pair = fixed_pair();
  auto capsule = encapsulate_derand(pair.public_key, Bytes(32, 1)).value().capsule;
  struct Case {
    std::size_t key_length;
    std::size_t capsule_length;
  };
  // Each case has one wrong length and one right one, so a function that checks only the key or
  // only the capsule cannot pass.
  const std::vector<Case> cases = {{kSecretKeyBytes - 1, kCiphertextBytes}, {kSecretKeyBytes + 1, kCiphertextBytes},
                                   {0, kCiphertextBytes},                   {kSecretKeyBytes, kCiphertextBytes - 1},
                                   {kSecretKeyBytes, kCiphertextBytes + 1}, {kSecretKeyBytes, 0}};
  for (const auto& c : cases) {
    Bytes key(pair.secret_key.view().begin(), pair.secret_key.view().end());
    key.resize(c.key_length, 0);
    Bytes ct = capsule;
    ct.resize(c.capsule_length, 0);
    auto full = decapsulate(key, ct);
    auto candidate = candidate_shared_secret(key, ct);
    ASSERT_FALSE(full.ok()) << c.key_length << "/" << c.capsule_length;
    ASSERT_FALSE(candidate.ok()) << c.key_length << "/" << c.capsule_length;
    EXPECT_EQ(full.error(), KemError::kInvalidInput);
    EXPECT_EQ(candidate.error(), KemError::kInvalidInput);
  }
}

// The scan's cheap test must agree with full decapsulation on every honest
// capsule, and must not be what decapsulation gives for a forged one.
TEST(KyberKem, CandidateAgreesWithDecapsulationOnHonestCapsules) {
  for (int i = 0; i < 20; ++i) {
    auto pair = keypair(thread_random_generator());
    ASSERT_TRUE(pair.ok());
    auto sent = kyber_encapsulate(pair->public_key, thread_random_generator());
    ASSERT_TRUE(sent.ok());
    auto full = decapsulate(pair->secret_key, sent->capsule);
    auto candidate = candidate_shared_secret(pair->secret_key, sent->capsule);
    ASSERT_TRUE(full.ok() && candidate.ok());
    EXPECT_EQ(hex_encode(full.value()), hex_encode(sent->shared_secret));
    EXPECT_EQ(hex_encode(candidate.value()), hex_encode(sent->shared_secret));

    Bytes forged = sent->capsule;
    // The length stays valid, so decapsulation still returns ok() but with a different secret.
    // Callers learn of a forgery only when that secret fails to match, not from an error.
    forged[kCiphertextBytes - 1] ^= 0x80;
    auto rejected = decapsulate(pair->secret_key, forged);
    ASSERT_TRUE(rejected.ok());
    EXPECT_NE(hex_encode(rejected.value()), hex_encode(sent->shared_secret));
  }
}

// Batches of every size around the groups of four, honest and forged
// capsules mixed, through both paths: each entry equals the single test.
TEST(KyberKem, BatchCandidatesEqualOneAtATime) {
  const KeyPair pair = fixed_pair(4);
  std::vector<Bytes> capsules;
  std::vector<std::string> sent_secrets;
  // Eleven capsules make two groups of four and three left over, so counts 0 to 11 meet each
  // possible remainder as well as the empty batch.
  for (int i = 0; i < 11; ++i) {
    auto sent = encapsulate_derand(pair.public_key, Bytes(32, static_cast<std::uint8_t>(i)));
    ASSERT_TRUE(sent.ok());
    capsules.push_back(sent->capsule);
    // Entries 2, 5 and 8 are altered at bytes 100, 250 and 400, which puts a forged capsule at
    // places 2, 1 and 0 of its group of four. The secret stored below is still the sender's.
    if (i % 3 == 2) capsules.back()[i * 50] ^= 0x10;  // forged: no longer the sent secret
    sent_secrets.push_back(hex_encode(sent->shared_secret));
  }
  std::vector<Backend> backends = {Backend::kPortable};
  if (avx2_supported()) backends.push_back(Backend::kAvx2);
  for (Backend backend : backends) {
    for (std::size_t count = 0; count <= capsules.size(); ++count) {
      // The batch holds views into capsules, so that vector must not change while a batch is in
      // use.
      std::vector<ByteView> batch(capsules.begin(), capsules.begin() + count);
      auto results = detail::candidate_shared_secrets(pair.secret_key, batch, backend);
      ASSERT_EQ(results.size(), count);
      for (std::size_t i = 0; i < count; ++i) {
        // The single answer is taken from the portable code even when the batch runs on AVX2,
        // which makes this a comparison across backends too.
        auto single = detail::candidate_shared_secret(pair.secret_key, capsules[i], Backend::kPortable);
        ASSERT_TRUE(results[i].ok() && single.ok());
        EXPECT_EQ(hex_encode(results[i].value()), hex_encode(single.value())) << count << "/" << i;
        if (i % 3 != 2) {
          EXPECT_EQ(hex_encode(results[i].value()), sent_secrets[i]);
        }
      }
    }
  }
  // A key of the wrong length fails every entry.
  const std::vector<ByteView> two = {capsules[0], capsules[1]};
  // The error is repeated for each capsule, so the result keeps the size of the batch and callers
  // can still index it by capsule.
  auto refused = candidate_shared_secrets(pair.secret_key.view().first(kSecretKeyBytes - 1), two);
  ASSERT_EQ(refused.size(), 2u);
  for (const auto& r : refused) EXPECT_FALSE(r.ok());
}

TEST(KyberKem, CapsuleForAnotherKeyOpensToAnotherSecret) {
  const KeyPair mine = fixed_pair(1), theirs = fixed_pair(2);
  auto sent = encapsulate_derand(theirs.public_key, Bytes(32, 3));
  ASSERT_TRUE(sent.ok());
  auto opened = decapsulate(mine.secret_key, sent->capsule);
  // Opening with the wrong key is not an error: the call succeeds and gives a secret of full size
  // that simply differs from the sender's.
  ASSERT_TRUE(opened.ok());
  EXPECT_EQ(opened->size(), kSharedSecretBytes);
  EXPECT_NE(hex_encode(opened.value()), hex_encode(sent->shared_secret));
}

TEST(KyberKem, WalletKeyPairDependsOnTheFirst32SeedBytesOnly) {
  Bytes seed(64, 9);
  KeyPair a = keypair_from_master_seed(seed);
  // Byte 63 lies in the second half of the seed, so a and b must match. It stays flipped for c, so
  // b and c differ in byte 0 alone.
  seed[63] ^= 1;
  KeyPair b = keypair_from_master_seed(seed);
  seed[0] ^= 1;
  KeyPair c = keypair_from_master_seed(seed);
  EXPECT_EQ(a.public_key, b.public_key);
  EXPECT_NE(a.public_key, c.public_key);
  // One byte less than the 32 that are used. This function returns a plain KeyPair, so it reports
  // a short seed by throwing.
  EXPECT_ANY_THROW(keypair_from_master_seed(Bytes(31, 0)));
}

}  // namespace
}  // namespace orbanite::kyber
