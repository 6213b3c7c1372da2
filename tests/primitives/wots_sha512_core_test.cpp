#include "primitives/wots/sha512_core.h"

#include <gtest/gtest.h>

#include <random>

#include "primitives/common/encoding.h"
#include "primitives/common/hash.h"
#include "primitives/precondition.h"
#include "primitives/wots/chain_paths.h"
#include "primitives/wots/sha512_x4.h"
#include "primitives/wots/sha512_x8.h"
#include "primitives/wots/wots.h"

namespace orbanite {
namespace {

Bytes pseudo_random_bytes(std::mt19937_64& rng, std::size_t size) {
  Bytes out(size);
  for (auto& b : out) b = static_cast<std::uint8_t>(rng());
  return out;
}

// Every padding case: empty, one block with room for the length, a tail that
// pushes the length into a second block, exact block multiples, several blocks.
TEST(WotsSha512Core, MatchesOpenSslForEveryPaddingCase) {
  std::mt19937_64 rng(7);
  for (std::size_t size = 0; size <= 400; ++size) {
    const Bytes message = pseudo_random_bytes(rng, size);
    ASSERT_EQ(hex_encode(wots_detail::sha512_of(message)), hex_encode(sha512(message))) << "size " << size;
  }
  const Bytes ends = pseudo_random_bytes(rng, 66 * 64);  // the key digest's message
  EXPECT_EQ(wots_detail::sha512_of(ends), sha512(ends));
}

TEST(WotsSha512Core, KnownDigestOfAbc) {
  EXPECT_EQ(hex_encode(wots_detail::sha512_of(as_bytes("abc"))),
            "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
            "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
}

// The precomputed one-block form of the 99-byte chain step, against OpenSSL
// over the plain message, for random values, peppers, chains and steps.
TEST(WotsSha512Core, ChainStepMatchesOpenSslOverRandomInputs) {
  std::mt19937_64 rng(11);
  for (int trial = 0; trial < 4000; ++trial) {
    const Bytes value = pseudo_random_bytes(rng, 64);
    WotsPepper pepper;
    for (auto& b : pepper) b = static_cast<std::uint8_t>(rng());
    const auto chain = static_cast<std::uint8_t>(rng());
    const auto step = static_cast<std::uint8_t>(rng());
    const std::uint8_t suffix[3] = {0, chain, step};
    ASSERT_EQ(wots_chain_step(value, pepper, chain, step), sha512({value, pepper, ByteView(suffix)}))
        << "trial " << trial;
  }
}

// A run of several steps feeds each result into the next step with the next
// step number.
TEST(WotsSha512Core, ChainRunEqualsRepeatedSteps) {
  std::mt19937_64 rng(13);
  const Bytes start = pseudo_random_bytes(rng, 64);
  WotsPepper pepper{};
  pepper[0] = 0xaa;
  pepper[31] = 0x55;
  Bytes expected = start;
  for (unsigned step = 3; step < 40; ++step) {
    const std::uint8_t suffix[3] = {0, 65, static_cast<std::uint8_t>(step)};
    const Sha512Digest next = sha512({expected, pepper, ByteView(suffix)});
    expected.assign(next.begin(), next.end());
  }
  std::uint64_t words[8];
  wots_detail::load_words(start.data(), words);
  wots_detail::make_chain_block(pepper).run(words, 65, 3, 40);
  Bytes got(64);
  wots_detail::store_words(words, got.data());
  EXPECT_EQ(got, expected);
}

TEST(WotsSha512Core, ChainStepOfOtherLengthsHashesTheWholeValue) {
  std::mt19937_64 rng(17);
  WotsPepper pepper{};
  pepper[5] = 9;
  for (std::size_t size : {0u, 1u, 63u, 65u, 93u, 94u, 200u}) {
    const Bytes value = pseudo_random_bytes(rng, size);
    const std::uint8_t suffix[3] = {0, 7, 200};
    EXPECT_EQ(wots_chain_step(value, pepper, 7, 200), sha512({value, pepper, ByteView(suffix)})) << size;
  }
}

// The four-lane run: each lane on its own chain index, from a step other than
// 0, equals the one-lane run.
TEST(WotsSha512Core, FourLaneRunEqualsOneLaneRuns) {
  if (!wots_detail::chain_x4_available()) GTEST_SKIP() << "no AVX2 on this processor";
  std::mt19937_64 rng(19);
  WotsPepper pepper;
  for (auto& b : pepper) b = static_cast<std::uint8_t>(rng());
  const wots_detail::ChainBlock block = wots_detail::make_chain_block(pepper);
  const std::uint8_t chains[4] = {0, 65, 7, 255};
  std::uint64_t lanes[4][8];
  std::uint64_t expected[4][8];
  for (int l = 0; l < 4; ++l) {
    for (int i = 0; i < 8; ++i) lanes[l][i] = expected[l][i] = rng();
    block.run(expected[l], chains[l], 250, 256);
  }
  wots_detail::chain_run_x4(block, lanes, chains, 250, 256);
  for (int l = 0; l < 4; ++l) {
    for (int i = 0; i < 8; ++i) EXPECT_EQ(lanes[l][i], expected[l][i]) << "lane " << l << " word " << i;
  }
}

// The eight-lane run against OpenSSL over the plain messages: every lane on
// its own chain and first step, run to the last step a lane may take.
TEST(WotsSha512Core, EightLaneRunMatchesOpenSsl) {
  if (!wots_detail::chain_x8_available()) GTEST_SKIP() << "no AVX-512 on this processor";
  std::mt19937_64 rng(23);
  for (int trial = 0; trial < 20; ++trial) {
    WotsPepper pepper;
    for (auto& b : pepper) b = static_cast<std::uint8_t>(rng());
    const wots_detail::ChainBlock block = wots_detail::make_chain_block(pepper);
    const unsigned count = 1 + static_cast<unsigned>(rng() % 12);
    std::uint8_t chains[8];
    std::uint8_t firsts[8];
    std::uint64_t words[8][8];
    std::uint64_t* lanes[8];
    Bytes expected[8];
    for (int l = 0; l < 8; ++l) {
      chains[l] = static_cast<std::uint8_t>(l == 0 ? 255 : rng());
      // Lane 1 ends on step 255; the others start anywhere that fits.
      firsts[l] = static_cast<std::uint8_t>(l == 1 ? 256 - count : rng() % (257 - count));
      expected[l] = pseudo_random_bytes(rng, 64);
      wots_detail::load_words(expected[l].data(), words[l]);
      lanes[l] = words[l];
      for (unsigned s = firsts[l]; s < firsts[l] + count; ++s) {
        const std::uint8_t suffix[3] = {0, chains[l], static_cast<std::uint8_t>(s)};
        const Sha512Digest next = sha512({expected[l], pepper, ByteView(suffix)});
        expected[l].assign(next.begin(), next.end());
      }
    }
    wots_detail::chain_run_x8(block, lanes, chains, firsts, count);
    for (int l = 0; l < 8; ++l) {
      Bytes got(64);
      wots_detail::store_words(words[l], got.data());
      ASSERT_EQ(hex_encode(got), hex_encode(expected[l])) << "trial " << trial << " lane " << l;
    }
  }
}

TEST(WotsSha512Core, EightLaneRunRefusesStepsBeyondTheChain) {
  if (!wots_detail::chain_x8_available()) GTEST_SKIP() << "no AVX-512 on this processor";
  const wots_detail::ChainBlock block = wots_detail::make_chain_block(WotsPepper{});
  std::uint64_t words[8][8] = {};
  std::uint64_t* lanes[8];
  for (int l = 0; l < 8; ++l) lanes[l] = words[l];
  const std::uint8_t chains[8] = {};
  std::uint8_t firsts[8] = {};
  firsts[5] = 250;
  EXPECT_THROW(wots_detail::chain_run_x8(block, lanes, chains, firsts, 7), PreconditionError);
}

// The widest path is the one the processor offers.
TEST(WotsChainPaths, WidestIsTheWidestAvailable) {
  const auto widest = wots_detail::widest_chain_lanes();
  EXPECT_TRUE(wots_detail::chain_lanes_available(widest));
  EXPECT_TRUE(wots_detail::chain_lanes_available(wots_detail::ChainLanes::one));
  if (wots_detail::chain_x8_available()) {
    EXPECT_EQ(widest, wots_detail::ChainLanes::eight);
  }
}

// Key generation and signing give the same bytes on every path; the
// one-lane path is itself checked against OpenSSL in the key generation and
// signing tests.
class WotsChainPath : public ::testing::TestWithParam<wots_detail::ChainLanes> {};

TEST_P(WotsChainPath, KeygenAndSigningEqualTheOneLanePath) {
  if (!wots_detail::chain_lanes_available(GetParam())) GTEST_SKIP() << "path unavailable on this processor";
  std::mt19937_64 rng(29);
  const Bytes seed = pseudo_random_bytes(rng, 32);
  for (std::uint32_t index : {0u, 7u, 0xffffffffu}) {
    const WotsKeypair one = wots_detail::keygen_from_seed_on(wots_detail::ChainLanes::one, seed, index);
    const WotsKeypair path = wots_detail::keygen_from_seed_on(GetParam(), seed, index);
    ASSERT_EQ(path.public_key, one.public_key) << index;
    ASSERT_EQ(path.pepper, one.pepper);
    // Digests that make every chain run, none run, a mix, and random ones.
    std::vector<Sha512Digest> digests(4);
    digests[0].fill(0xff);
    digests[1].fill(0x00);
    for (std::size_t i = 0; i < 64; ++i) digests[2][i] = static_cast<std::uint8_t>(i % 3 == 0 ? 0 : i * 37);
    for (auto& b : digests[3]) b = static_cast<std::uint8_t>(rng());
    for (const Sha512Digest& digest : digests) {
      EXPECT_EQ(wots_detail::sign_on(GetParam(), path.secret_chains, path.pepper, digest),
                wots_detail::sign_on(wots_detail::ChainLanes::one, one.secret_chains, one.pepper, digest));
    }
  }
}

// Starts of another length take their first step apart from the lanes.
TEST_P(WotsChainPath, ForeignStartLengthsSignAsOnOneLane) {
  if (!wots_detail::chain_lanes_available(GetParam())) GTEST_SKIP() << "path unavailable on this processor";
  std::mt19937_64 rng(31);
  std::vector<SecretBytes> starts;
  for (std::size_t c = 0; c < 66; ++c) starts.emplace_back(ByteView(pseudo_random_bytes(rng, c % 5 == 0 ? 32 : 64)));
  WotsPepper pepper;
  for (auto& b : pepper) b = static_cast<std::uint8_t>(rng());
  Sha512Digest digest;
  for (auto& b : digest) b = static_cast<std::uint8_t>(rng());
  EXPECT_EQ(wots_detail::sign_on(GetParam(), starts, pepper, digest),
            wots_detail::sign_on(wots_detail::ChainLanes::one, starts, pepper, digest));
}

INSTANTIATE_TEST_SUITE_P(Paths, WotsChainPath,
                         ::testing::Values(wots_detail::ChainLanes::four, wots_detail::ChainLanes::eight),
                         [](const auto& info) {
                           return std::string(info.param == wots_detail::ChainLanes::four ? "FourLanesAvx2"
                                                                                          : "EightLanesAvx512");
                         });

}  // namespace
}  // namespace orbanite
