/*
 * Checks how a block entry reads its members from parsed JSON. Each test parses a text, wraps it
 * in a BlockEntry and asks its accessors, which fall back to 0, false or "does not read" for
 * members that are missing or of the wrong kind. Transactions are tried both as objects and as
 * arrays, and the texts an entry hands out must stay valid when the entry itself is moved.
 */
#include "wallet/chain/block_entry.h"

#include <gtest/gtest.h>

#include <string>

#include "primitives/json/reader.h"

namespace orbanite {
namespace {

// The text must be valid JSON, since the parse result is taken without a check.
BlockEntry entry(const std::string& text) { return BlockEntry(json::parse(text).value()); }

// A number counts only as a non-negative integer within 64 bits; is_l2 only
// as the value true; the timestamp as any integer within the signed range.
TEST(BlockEntry, ReadingRules) {
  struct Case {
    const char* text;
    std::uint64_t height, micro_index;
    std::int64_t timestamp;
    bool is_l2;
  };
  // 9223372036854775808 is one above the largest signed 64-bit value, so that timestamp reads as
  // 0, while 18446744073709551615 is the largest unsigned one and is kept as a height.
  const Case cases[] = {
      {R"({"height":7,"micro_index":3,"timestamp":-20,"is_l2":true})", 7, 3, -20, true},
      {R"({"height":-7,"micro_index":3.0,"timestamp":1.5,"is_l2":1})", 0, 0, 0, false},
      {R"({"height":"7","micro_index":null,"timestamp":9223372036854775808,"is_l2":"true"})", 0, 0, 0, false},
      {R"({"height":18446744073709551615,"timestamp":-9223372036854775808,"is_l2":false})", 18446744073709551615u, 0,
       INT64_MIN, false},
      {R"({})", 0, 0, 0, false},
      {R"([7,true])", 0, 0, 0, false},
  };
  for (const auto& c : cases) {
    const BlockEntry e = entry(c.text);
    EXPECT_EQ(e.height(), c.height) << c.text;
    EXPECT_EQ(e.micro_index(), c.micro_index) << c.text;
    EXPECT_EQ(e.timestamp(), c.timestamp) << c.text;
    EXPECT_EQ(e.is_l2(), c.is_l2) << c.text;
    // The first case is an L2 entry, so its position is the micro index 3 and not the height 7.
    EXPECT_EQ(e.position(), c.is_l2 ? c.micro_index : c.height) << c.text;
    EXPECT_FALSE(e.transaction_reads()) << c.text;
  }
}

TEST(BlockEntry, OutputsOfBothRecordForms) {
  const BlockEntry object_form = entry(
      R"({"height":1,"transaction":{"tx_type":"MicroCoinbase","inputs":[],"outputs":[{"stealth_address":"pq_orba_ab",)"
      R"("kyber_capsule":"c1","aes_vault":"v1","lattice_commitment":{"t_vector":[]}}],"fee":0,"wots_signature":null,)"
      R"("public_key":"k"}})");
  ASSERT_TRUE(object_form.transaction_reads());
  EXPECT_TRUE(object_form.micro_coinbase());
  ASSERT_EQ(object_form.outputs().size(), 1u);
  EXPECT_EQ(object_form.outputs()[0].stealth_address, "pq_orba_ab");
  EXPECT_EQ(object_form.outputs()[0].kyber_capsule, "c1");
  EXPECT_EQ(object_form.outputs()[0].aes_vault, "v1");

  // The array form has no names, so members are found by their place: the type first, the outputs
  // third, and within an output the address, capsule and vault in that order.
  const BlockEntry array_form =
      entry(R"({"height":1,"transaction":["Standard",[],[["L2_ORBA_cd","c2","v2",[[]]]],0,null,"k"]})");
  ASSERT_TRUE(array_form.transaction_reads());
  EXPECT_FALSE(array_form.micro_coinbase());
  ASSERT_EQ(array_form.outputs().size(), 1u);
  EXPECT_EQ(array_form.outputs()[0].stealth_address, "L2_ORBA_cd");
  EXPECT_EQ(array_form.outputs()[0].aes_vault, "v2");

  // Moved entries keep their views valid (short texts included).
  std::vector<BlockEntry> moved;
  moved.push_back(entry(R"({"transaction":{"tx_type":"Standard","inputs":[],"outputs":[{"stealth_address":"s",)"
                        R"("kyber_capsule":"k","aes_vault":"v","lattice_commitment":{"t_vector":[]}}],"fee":0,)"
                        R"("wots_signature":null,"public_key":""}})"));
  // Forty more entries outgrow the vector several times, and each growth moves the first entry to
  // a new place.
  for (int i = 0; i < 40; ++i) moved.push_back(entry("{}"));
  EXPECT_EQ(moved.front().outputs()[0].stealth_address, "s");
  EXPECT_EQ(moved.front().outputs()[0].aes_vault, "v");

  EXPECT_FALSE(entry(R"({"transaction":{"outputs":"none"}})").transaction_reads());
}

}  // namespace
}  // namespace orbanite
