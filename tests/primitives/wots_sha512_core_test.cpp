#include "primitives/wots/sha512_core.h"

#include <gtest/gtest.h>

#include <random>

#include "primitives/common/encoding.h"
#include "primitives/common/hash.h"
#include "primitives/wots/sha512_x4.h"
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

}  // namespace
}  // namespace orbanite
