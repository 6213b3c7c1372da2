/*
 * Checks one-time key generation from a seed and index, from random input and in batches. The
 * seeded path is compared with a plain SHA-512 rebuild of pepper, chain starts, chain ends and key
 * digest, and with one fixed key text. Batches are then compared with single seeded keys, so they
 * rest on those earlier checks. Random keys have no expected value and are tested for form and
 * distinctness.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "primitives/common/encoding.h"
#include "primitives/common/hash.h"
#include "primitives/network_constants.h"
#include "primitives/precondition.h"
#include "primitives/wots/wots.h"

namespace orbanite {
namespace {

// Counts up from the given byte, so test_seed(9) and test_seed(10) differ at each position. No
// call here starts high enough to wrap past 255.
Bytes test_seed(std::uint8_t first) {
  Bytes seed(32);
  for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<std::uint8_t>(first + i);
  return seed;
}

// Most significant byte first: 0x01020304 becomes 01 02 03 04, four different bytes, so a swapped
// order changes the hash.
Bytes be32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v)};
}

bool is_lower_hex(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

void expect_well_formed(const WotsKeypair& pair) {
  // 193 is 64 hex digits of pepper, one underscore and 128 hex digits of digest. The length is
  // asserted first because the index 64 and the substr calls below depend on it; a failure leaves
  // this helper but not the calling test.
  ASSERT_EQ(pair.public_key.size(), 193u);
  EXPECT_EQ(pair.public_key[64], '_');
  EXPECT_TRUE(is_lower_hex(pair.public_key.substr(0, 64)));
  EXPECT_TRUE(is_lower_hex(pair.public_key.substr(65)));
  EXPECT_EQ(pair.public_key.substr(0, 64), hex_encode(pair.pepper));
  ASSERT_EQ(pair.secret_chains.size(), 66u);
  for (const SecretBytes& start : pair.secret_chains) EXPECT_EQ(start.size(), 64u);
}

TEST(WotsKeygen, PublicKeyTextHasItsFixedForm) {
  const Bytes seed = test_seed(1);
  expect_well_formed(wots_keygen_from_seed(seed, 0));
  // The highest 32-bit index is as valid as 0.
  expect_well_formed(wots_keygen_from_seed(seed, 0xffffffffu));
  expect_well_formed(wots_keygen_random());
}

// The derivation rebuilt from its definition with OpenSSL's SHA-512, so a fault
// in the fast one-block chain step, the tags or the byte order shows here.
TEST(WotsKeygen, FromSeedFollowsTheDerivationRule) {
  const Bytes seed = test_seed(0x40);
  const std::uint32_t index = 0x01020304;
  const WotsKeypair pair = wots_keygen_from_seed(seed, index);

  const std::string pepper_tag = std::string(network::kWotsPepperTagHead) + std::string(network::kWotsPepperTagTail);
  // Seed, index and tag are hashed as one message. The digest has 64 bytes, of which the first 32
  // become the pepper.
  const Sha512Digest pepper_hash = sha512({seed, be32(index), as_bytes(pepper_tag)});
  ASSERT_EQ(hex_encode(pair.pepper), hex_encode(ByteView(pepper_hash.data(), 32)));

  // Collects the 66 chain ends in chain order, 66 × 64 = 4224 bytes. The order matters because the
  // key digest covers them as one message.
  Bytes ends;
  for (std::uint32_t c = 0; c < 66; ++c) {
    const Sha512Digest start = sha512({seed, be32(index), be32(c), as_bytes(network::kWotsChainTag)});
    ASSERT_EQ(hex_encode(pair.secret_chains[c]), hex_encode(start)) << "chain " << c;
    Bytes value(start.begin(), start.end());
    for (unsigned step = 0; step < 256; ++step) {
      // A zero byte, the chain number and the step number, so a step hashes 64 + 32 + 3 = 99
      // bytes. The start above takes the chain number as four bytes instead.
      const std::uint8_t suffix[3] = {0, static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(step)};
      const Sha512Digest next = sha512({value, pair.pepper, ByteView(suffix)});
      value.assign(next.begin(), next.end());
    }
    ends.insert(ends.end(), value.begin(), value.end());
  }
  EXPECT_EQ(pair.public_key, hex_encode(pair.pepper) + "_" + hex_encode(sha512(ends)));
}

// Stored wallets find their keys again only while seed and index give the
// same text: this pins the derivation and the network's two tags.
TEST(WotsKeygen, FromSeedIsPinned) {
  const Bytes seed = test_seed(0);
  EXPECT_EQ(wots_keygen_from_seed(seed, 7).public_key,
            "2fdeadcb6c366f0ccde25b74301ca0525823a06b90fcc50fcdb3710ac595a582_"
            "dbe16ed03cc3c6ea979de0e33dc28baffa6e815f301142398e4cd5ac38a1afc97b7a6695afa2154856343adcc8151e43bded57d1507d89eeae3e2c04754a676d");
}

TEST(WotsKeygen, SameIndexSameKeyOtherIndexOtherKey) {
  const Bytes seed = test_seed(9);
  const WotsKeypair first = wots_keygen_from_seed(seed, 0);
  const WotsKeypair again = wots_keygen_from_seed(seed, 0);
  const WotsKeypair next = wots_keygen_from_seed(seed, 1);
  EXPECT_EQ(first.public_key, again.public_key);
  EXPECT_EQ(first.pepper, again.pepper);
  for (std::size_t c = 0; c < 66; ++c) EXPECT_EQ(hex_encode(first.secret_chains[c]), hex_encode(again.secret_chains[c]));

  EXPECT_NE(first.pepper, next.pepper);
  // Chains are compared pairwise at the same position: a new index must change each start, not
  // just the pepper.
  for (std::size_t c = 0; c < 66; ++c) EXPECT_NE(hex_encode(first.secret_chains[c]), hex_encode(next.secret_chains[c]));
  EXPECT_NE(wots_keygen_from_seed(test_seed(10), 0).public_key, first.public_key);
}

TEST(WotsKeygen, RandomKeysAreDistinct) {
  const WotsKeypair a = wots_keygen_random();
  const WotsKeypair b = wots_keygen_random();
  EXPECT_NE(a.public_key, b.public_key);
  EXPECT_NE(a.pepper, b.pepper);
  // Within one key the starts must differ too, or two chains would share a secret.
  EXPECT_NE(hex_encode(a.secret_chains[0]), hex_encode(a.secret_chains[1]));
}

TEST(WotsKeygen, SeedOfOtherLengthIsRefused) {
  EXPECT_THROW((void)wots_keygen_from_seed(Bytes(31), 0), PreconditionError);
  EXPECT_THROW((void)wots_keygen_from_seed(Bytes(64), 0), PreconditionError);
}

// One batch request. The cases below include an empty batch and a thread count of 0, which must
// give the same keys as any other count.
struct BatchCase {
  std::uint32_t first_index;
  std::size_t count;
  unsigned threads;
};

void PrintTo(const BatchCase& c, std::ostream* out) {
  *out << c.count << " keys from " << c.first_index << " on " << c.threads << " threads";
}

class WotsSeedBatch : public ::testing::TestWithParam<BatchCase> {};

// Each slot holds the key of its own index whatever the thread count, also
// with more threads than keys and up to the last index.
TEST_P(WotsSeedBatch, EqualsSingleKeysInIndexOrder) {
  const BatchCase c = GetParam();
  const Bytes seed = test_seed(3);
  const std::vector<WotsKeypair> batch = wots_keygen_from_seed_batch(seed, c.first_index, c.count, c.threads);
  ASSERT_EQ(batch.size(), c.count);
  for (std::size_t i = 0; i < c.count; ++i) {
    // The sum doesn't wrap in these cases: from 0xfffffffd, three keys end exactly at 0xffffffff.
    const WotsKeypair single = wots_keygen_from_seed(seed, c.first_index + static_cast<std::uint32_t>(i));
    EXPECT_EQ(batch[i].public_key, single.public_key) << "slot " << i;
    EXPECT_EQ(hex_encode(batch[i].secret_chains[65]), hex_encode(single.secret_chains[65]));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, WotsSeedBatch,
                         ::testing::Values(BatchCase{0, 0, 0}, BatchCase{0, 1, 0}, BatchCase{10, 9, 1},
                                           BatchCase{10, 9, 4}, BatchCase{100, 3, 64},
                                           BatchCase{0xfffffffdu, 3, 0}),
                         [](const ::testing::TestParamInfo<BatchCase>& info) {
                           // Test names may hold only letters, digits and underscores and must be
                           // unique, hence the form from10_count9_threads4.
                           return "from" + std::to_string(info.param.first_index) + "_count" +
                                  std::to_string(info.param.count) + "_threads" + std::to_string(info.param.threads);
                         });

TEST(WotsBatch, IndexRangeBeyond32BitsIsRefused) {
  // Three keys from 0xfffffffe would need index 0x100000000, which no longer fits; wrapping to 0
  // would hand out the key of another index again.
  EXPECT_THROW((void)wots_keygen_from_seed_batch(test_seed(3), 0xfffffffeu, 3), PreconditionError);
  EXPECT_THROW((void)wots_keygen_from_seed_batch(Bytes(16), 0, 2), PreconditionError);
}

TEST(WotsBatch, RandomBatchGivesDistinctWellFormedKeys) {
  const std::vector<WotsKeypair> batch = wots_keygen_random_batch(20, 6);
  ASSERT_EQ(batch.size(), 20u);
  // A set drops equal texts, so 20 entries at the end mean that no two keys match.
  std::set<std::string> texts;
  for (const WotsKeypair& pair : batch) {
    expect_well_formed(pair);
    texts.insert(pair.public_key);
  }
  EXPECT_EQ(texts.size(), 20u);
}

}  // namespace
}  // namespace orbanite
