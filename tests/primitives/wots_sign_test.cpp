/*
 * Checks signing from the step counts up to a full verification. A digest becomes 66 step counts,
 * 64 from its bytes and two from a checksum; signing advances each secret chain by its count and
 * shows the result as hex. Some tests hand the signature to a separate verifier, others rebuild
 * single chain values with the public chain step and compare the text.
 */
#include <gtest/gtest.h>

#include <random>

#include "primitives/common/encoding.h"
#include "primitives/precondition.h"
#include "primitives/wots/wots.h"
#include "tests/support/wots_verifier.h"

namespace orbanite {
namespace {

Sha512Digest filled(std::uint8_t byte) {
  Sha512Digest d;
  d.fill(byte);
  return d;
}

// The generator's output is fixed by the C++ standard, so a seed gives the same digest on each run
// and platform.
Sha512Digest pseudo_random_digest(unsigned seed) {
  std::mt19937 rng(seed);
  Sha512Digest d;
  for (auto& b : d) b = static_cast<std::uint8_t>(rng());
  return d;
}

// A value advanced `steps` times on one chain, step numbers 0 .. steps-1.
std::string advanced_hex(const SecretBytes& start, const WotsPepper& pepper, std::uint8_t chain, unsigned steps) {
  // Works on a copy, so the start stays usable. With 0 steps the result is the hex of the start
  // itself.
  Bytes value(start.view().begin(), start.view().end());
  for (unsigned s = 0; s < steps; ++s) {
    const Sha512Digest next = wots_chain_step(value, pepper, chain, static_cast<std::uint8_t>(s));
    value.assign(next.begin(), next.end());
  }
  return hex_encode(value);
}

struct StepsCase {
  const char* name;
  Sha512Digest digest;
  std::uint8_t checksum_high;
  std::uint8_t checksum_low;
};

TEST(WotsMessageSteps, ChecksumIsSixteenThousandThreeHundredEightyFourMinusTheSum) {
  // With one byte of 255 the checksum is 16384 - 255 = 16129, or 0x3f01: the high byte 0x3f goes
  // to chain 64 and the low byte 0x01 to chain 65.
  Sha512Digest one_high{};
  one_high[10] = 0xff;
  const StepsCase cases[] = {
      {"zeros", filled(0x00), 0x40, 0x00},  // 16384: above 64 × 255
      {"ones", filled(0xff), 0x00, 0x40},   // 16384 - 16320
      {"single", one_high, 0x3f, 0x01},     // 16384 - 255
      {"twos", filled(0x02), 0x3f, 0x80},   // 16384 - 128
  };
  for (const StepsCase& c : cases) {
    const auto steps = wots_message_steps(c.digest);
    // The message counts are the digest bytes unchanged, so they run from 0 to 255.
    for (std::size_t i = 0; i < 64; ++i) ASSERT_EQ(steps[i], c.digest[i]) << c.name;
    EXPECT_EQ(steps[64], c.checksum_high) << c.name;
    EXPECT_EQ(steps[65], c.checksum_low) << c.name;
  }
}

struct DigestCase {
  const char* name;
  Sha512Digest digest;
};

// GoogleTest finds this by argument type and prints the case name instead of the raw bytes.
void PrintTo(const DigestCase& c, std::ostream* out) { *out << c.name; }

class WotsSignDigest : public ::testing::TestWithParam<DigestCase> {};

// The signature of every kind of digest verifies under the signer's key text,
// and not for any other digest or key.
TEST_P(WotsSignDigest, VerifiesByTheChainInvariant) {
  const Sha512Digest digest = GetParam().digest;
  const WotsKeypair pair = wots_keygen_random();
  const std::vector<std::string> signature = wots_sign(pair.secret_chains, pair.pepper, digest);
  ASSERT_EQ(signature.size(), 66u);
  for (const std::string& text : signature) EXPECT_EQ(text.size(), 128u);
  EXPECT_TRUE(testing::wots_signature_verifies(signature, pair.public_key, digest));

  Sha512Digest other = digest;
  // Flipping the lowest bit moves count 17 by one and the checksum by one the other way, so the
  // old signature no longer fits the counts.
  other[17] ^= 0x01;
  EXPECT_FALSE(testing::wots_signature_verifies(signature, pair.public_key, other));
  EXPECT_FALSE(testing::wots_signature_verifies(signature, wots_keygen_random().public_key, digest));
}

INSTANTIATE_TEST_SUITE_P(Digests, WotsSignDigest,
                         ::testing::Values(DigestCase{"zeros", filled(0x00)}, DigestCase{"ones", filled(0xff)},
                                           DigestCase{"middle", filled(0x80)},
                                           DigestCase{"random1", pseudo_random_digest(1)},
                                           DigestCase{"random2", pseudo_random_digest(2)}),
                         [](const ::testing::TestParamInfo<DigestCase>& info) { return info.param.name; });

TEST(WotsSign, SeedKeysVerifyToo) {
  Bytes seed(32, 0x5c);
  const WotsKeypair pair = wots_keygen_from_seed(seed, 42);
  const Sha512Digest digest = pseudo_random_digest(3);
  EXPECT_TRUE(testing::wots_signature_verifies(wots_sign(pair.secret_chains, pair.pepper, digest), pair.public_key,
                                               digest));
}

TEST(WotsSign, ZeroDigestShowsTheStartsAndAdvancesTheChecksumHigh) {
  const WotsKeypair pair = wots_keygen_random();
  const std::vector<std::string> signature = wots_sign(pair.secret_chains, pair.pepper, filled(0x00));
  for (std::size_t i = 0; i < 64; ++i) EXPECT_EQ(signature[i], hex_encode(pair.secret_chains[i])) << i;
  // The sum is 0, so the checksum is 0x4000: chain 64 takes 64 steps and chain 65, with low byte
  // 0, shows its start.
  EXPECT_EQ(signature[64], advanced_hex(pair.secret_chains[64], pair.pepper, 64, 0x40));
  EXPECT_EQ(signature[65], hex_encode(pair.secret_chains[65]));
}

TEST(WotsSign, FullDigestAdvancesEveryMessageChainToTheLastStep) {
  const WotsKeypair pair = wots_keygen_random();
  const std::vector<std::string> signature = wots_sign(pair.secret_chains, pair.pepper, filled(0xff));
  // 255 steps use step numbers 0 to 254. Key generation takes 256, so even the largest byte leaves
  // one step between the signature and the chain end.
  EXPECT_EQ(signature[0], advanced_hex(pair.secret_chains[0], pair.pepper, 0, 255));
  EXPECT_EQ(signature[63], advanced_hex(pair.secret_chains[63], pair.pepper, 63, 255));
  EXPECT_EQ(signature[64], hex_encode(pair.secret_chains[64]));
  // 64 × 255 = 16320 leaves a checksum of 64, or 0x0040, so here the low chain moves and the high
  // one stays at its start.
  EXPECT_EQ(signature[65], advanced_hex(pair.secret_chains[65], pair.pepper, 65, 0x40));
}

TEST(WotsSign, NeedsSixtySixChainsAndIgnoresMore) {
  const WotsKeypair pair = wots_keygen_random();
  const Sha512Digest digest = pseudo_random_digest(4);
  EXPECT_THROW((void)wots_sign(std::span(pair.secret_chains).first(65), pair.pepper, digest), PreconditionError);

  std::vector<SecretBytes> more;
  // Cloning keeps the pair's own chains in place for the comparison below.
  for (const SecretBytes& start : pair.secret_chains) more.push_back(start.clone());
  // A 67th start must neither fail the call nor change the signature.
  more.push_back(SecretBytes(Bytes(64, 1)));
  EXPECT_EQ(wots_sign(more, pair.pepper, digest), wots_sign(pair.secret_chains, pair.pepper, digest));
}

// Starts of another length (only ever foreign ones) take a longer first
// message, then continue as usual.
TEST(WotsSign, StartsOfOtherLengthsAreHashedWhole) {
  std::vector<SecretBytes> starts;
  // Lengths run from 10 to 75 bytes, on both sides of the usual 64, which chain 54 happens to
  // have. From the second step on, each value is a 64-byte digest.
  for (int i = 0; i < 66; ++i) starts.push_back(SecretBytes(Bytes(10 + i, static_cast<std::uint8_t>(i))));
  WotsPepper pepper{};
  pepper[3] = 3;
  const Sha512Digest digest = pseudo_random_digest(5);
  const std::vector<std::string> signature = wots_sign(starts, pepper, digest);
  const auto steps = wots_message_steps(digest);
  for (std::size_t i = 0; i < 66; ++i) {
    // The expected value uses the chain's own number and count; a count of 0 would show the start
    // at its own length.
    EXPECT_EQ(signature[i], advanced_hex(starts[i], pepper, static_cast<std::uint8_t>(i), steps[i])) << i;
  }
}

}  // namespace
}  // namespace orbanite
