/*
 * Pins the JSON of the transaction kinds and of the swap contracts inside a settlement. A kind
 * without data is written as a bare tag, a kind with data as a map whose single key is the tag.
 * read_kind() and write_kind() wrap the type's own functions so that tables can set text against
 * records. sample_swap() and kSwapText describe the same contract and have to change together. The
 * swap tests also set the direct text reader against the route through a generic value.
 */
#include "primitives/records/transaction_type.h"

#include <gtest/gtest.h>

#include <string>

#include "primitives/json/reader.h"
#include "primitives/json/writer.h"
#include "primitives/records/transaction.h"

namespace orbanite {
namespace {

// Reads by way of a generic value, so errors about the kind carry no line or column and the tables
// can compare them whole.
Result<TransactionType> read_kind(std::string_view text) {
  auto value = json::parse(text);
  if (!value) return fail("parse: " + value.error());
  return TransactionType::from_json_value(std::move(value).value());
}

std::string write_kind(const TransactionType& kind) {
  json::Writer out;
  TransactionType::to_json(kind, out);
  // finish() hands over the collected text and is called on an rvalue, so the writer is used up
  // after this line.
  return std::move(out).finish();
}

// Each text differs from the others, so exchanging a buyer member with a seller member, or an
// address with a key, shows in the output. The satoshi amount is the largest u64.
SwapContract sample_swap() {
  return SwapContract{.buyer_orba_address = "bo",
                      .buyer_btc_address = "bb",
                      .buyer_btc_pubkey = "bp",
                      .seller_orba_address = "so",
                      .seller_btc_address = "sb",
                      .seller_btc_pubkey = "sp",
                      .orba_amount_flames = 1000000000,
                      .btc_amount_sats = 18446744073709551615ull,
                      .htlc_hash = "hh"};
}

// Later tests cut this text: one drops the opening brace, another the last member. It therefore
// has to start with the brace and end with htlc_hash.
constexpr std::string_view kSwapText =
    R"({"buyer_orba_address":"bo","buyer_btc_address":"bb","buyer_btc_pubkey":"bp","seller_orba_address":"so",)"
    R"("seller_btc_address":"sb","seller_btc_pubkey":"sp","orba_amount_flames":1000000000,)"
    R"("btc_amount_sats":18446744073709551615,"htlc_hash":"hh"})";

TEST(TransactionTypeJson, EveryKindIsWrittenWithItsTagAndReadBack) {
  struct Case {
    TransactionType kind;
    std::string text;
  };
  const TransactionOutput withdrawal{.stealth_address = "L2_ORBA_1", .kyber_capsule = "c", .aes_vault = "v",
                                     .lattice_commitment = {.t_vector = {5}}};
  // The table holds all 14 tags that the unknown-variant message lists, so a new kind needs a row
  // here as well. The settlement appears filled and empty. Timestamps are signed and go down to
  // -9223372036854775808, whose magnitude does not fit in an i64, so reading the digits first and
  // negating afterwards would overflow.
  const Case cases[] = {
      {Coinbase{}, R"("Coinbase")"},
      {MicroCoinbase{}, R"("MicroCoinbase")"},
      {Standard{}, R"("Standard")"},
      {HTLCLock{.hash = "h", .timeout_block = 18446744073709551615ull},
       R"({"HTLCLock":{"hash":"h","timeout_block":18446744073709551615}})"},
      {HTLCClaim{.secret = "s"}, R"({"HTLCClaim":{"secret":"s"}})"},
      {HTLCRefund{.hash = "h"}, R"({"HTLCRefund":{"hash":"h"}})"},
      {DexSettlement{.clearing_price_sats = 1, .total_volume_flames = 2, .swaps = {sample_swap()}},
       R"({"DexSettlement":{"clearing_price_sats":1,"total_volume_flames":2,"swaps":[)" + std::string(kSwapText) + "]}}"},
      {DexSettlement{}, R"({"DexSettlement":{"clearing_price_sats":0,"total_volume_flames":0,"swaps":[]}})"},
      {HTLCLottery{.target_block = 9, .player_pubkey = "p"}, R"({"HTLCLottery":{"target_block":9,"player_pubkey":"p"}})"},
      {LotteryPayout{.target_block = 9, .winner_pubkey = "w"}, R"({"LotteryPayout":{"target_block":9,"winner_pubkey":"w"}})"},
      {MiningShare{.miner_address = "m", .nonce = 3, .hash = "x", .timestamp = -5},
       R"({"MiningShare":{"miner_address":"m","nonce":3,"hash":"x","timestamp":-5}})"},
      {MiningShare{.miner_address = "", .nonce = 0, .hash = "", .timestamp = INT64_MIN},
       R"({"MiningShare":{"miner_address":"","nonce":0,"hash":"","timestamp":-9223372036854775808}})"},
      {L2Stake{.l2_name = "n", .sequencer_pubkey = "k"}, R"({"L2Stake":{"l2_name":"n","sequencer_pubkey":"k"}})"},
      {L2Unstake{.l2_name = "PELICAN"}, R"({"L2Unstake":{"l2_name":"PELICAN"}})"},
      {L2Anchor{.l2_name = "n", .state_root = "r", .sequencer_signature = "s", .withdrawals = {withdrawal}},
       R"({"L2Anchor":{"l2_name":"n","state_root":"r","sequencer_signature":"s","withdrawals":[)"
       R"({"stealth_address":"L2_ORBA_1","kyber_capsule":"c","aes_vault":"v","lattice_commitment":{"t_vector":[5]}}]}})"},
      {L2BridgeLock{.l2_target_name = "t", .l2_receiver_pubkey = "r"},
       R"({"L2BridgeLock":{"l2_target_name":"t","l2_receiver_pubkey":"r"}})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(write_kind(c.kind), c.text);
    const auto back = read_kind(c.text);
    // Stops before the next line, which dereferences the result and needs a value there.
    ASSERT_TRUE(back) << c.text << ": " << back.error();
    EXPECT_EQ(*back, c.kind) << c.text;
  }
}

TEST(TransactionTypeJson, ReadsTagsAndRejectsWhatIsNoKind) {
  struct Case {
    const char* text;
    const char* error;  // nullptr: reads as `kind`
    TransactionType kind;
  };
  // The message lists the tags in a fixed order, so adding, renaming or reordering kinds changes
  // this text.
  const std::string unknown_tail =
      ", expected one of `Coinbase`, `MicroCoinbase`, `Standard`, `HTLCLock`, `HTLCClaim`, `HTLCRefund`, "
      "`DexSettlement`, `HTLCLottery`, `LotteryPayout`, `MiningShare`, `L2Stake`, `L2Unstake`, `L2Anchor`, "
      "`L2BridgeLock`";
  // The table stores plain pointers, so these strings must be named variables that live as long as
  // it does; a pointer into a temporary would dangle.
  const std::string unknown_lower = "unknown variant `standard`" + unknown_tail;
  const std::string unknown_blank = "unknown variant `Standard `" + unknown_tail;
  const std::string unknown_object = "unknown variant `Nope`" + unknown_tail;
  // Tags match exactly, including case and blanks. A kind without data accepts null as its content
  // but neither {} nor a number. A kind with data needs a map, so a bare tag, a list and null are
  // refused. The outer map must have one key, even if each of two tags is valid.
  // 9223372036854775808 is 2^63, one above the largest i64. Rows with an error leave the kind as
  // {}, which is not compared.
  const Case cases[] = {
      {R"({"Standard":null})", nullptr, Standard{}},
      {R"({"Coinbase":null})", nullptr, Coinbase{}},
      {R"({"HTLCLock":{"extra":[1],"timeout_block":4,"hash":"h"}})", nullptr, HTLCLock{.hash = "h", .timeout_block = 4}},
      {R"({"Standard":{}})", "invalid type: map, expected unit", {}},
      {R"({"Standard":1})", "invalid type: integer `1`, expected unit", {}},
      {R"("HTLCLock")", "invalid type: unit variant, expected struct variant", {}},
      {R"({"HTLCLock":["h",4]})", "invalid type: sequence, expected struct variant", {}},
      {R"({"HTLCLock":null})", "invalid type: null, expected struct variant", {}},
      {R"({"HTLCLock":{"hash":"h"}})", "missing field `timeout_block`", {}},
      {R"({"HTLCLock":{"hash":"h","timeout_block":-1}})", "invalid value: integer `-1`, expected u64", {}},
      {R"({"HTLCLock":{"hash":"h","timeout_block":1.0}})", "invalid type: floating point `1.0`, expected u64", {}},
      {R"({"MiningShare":{"miner_address":"m","nonce":1,"hash":"x","timestamp":9223372036854775808}})",
       "invalid value: integer `9223372036854775808`, expected i64", {}},
      {R"("standard")", unknown_lower.c_str(), {}},
      {R"("Standard ")", unknown_blank.c_str(), {}},
      {R"({"Nope":null})", unknown_object.c_str(), {}},
      {R"({})", "invalid value: map, expected map with a single key", {}},
      {R"({"Coinbase":null,"Standard":null})", "invalid value: map, expected map with a single key", {}},
      {R"(null)", "invalid type: null, expected string or map", {}},
      {R"(true)", "invalid type: boolean `true`, expected string or map", {}},
      {R"(2)", "invalid type: integer `2`, expected string or map", {}},
      {R"(["Standard"])", "invalid type: sequence, expected string or map", {}},
  };
  for (const Case& c : cases) {
    const auto kind = read_kind(c.text);
    if (c.error == nullptr) {
      ASSERT_TRUE(kind) << c.text << ": " << kind.error();
      EXPECT_EQ(*kind, c.kind) << c.text;
    } else {
      ASSERT_FALSE(kind) << c.text;
      EXPECT_EQ(kind.error(), c.error) << c.text;
    }
  }
}

TEST(TransactionTypeJson, SettlementSwapsTakeBothFormsOfExactlyNineValues) {
  const std::string nine = R"(["bo","bb","bp","so","sb","sp",1000000000,18446744073709551615,"hh"])";
  const std::string eight = R"(["bo","bb","bp","so","sb","sp",1000000000,18446744073709551615])";
  const std::string ten = R"(["bo","bb","bp","so","sb","sp",1000000000,18446744073709551615,"hh",1])";
  // Wraps the swap texts in a complete transaction, so the nested list is read the way it occurs
  // in practice: transaction, kind, settlement, swap. The caller supplies the commas between
  // swaps.
  auto settlement = [](const std::string& swaps) {
    return R"({"tx_type":{"DexSettlement":{"clearing_price_sats":1,"total_volume_flames":2,"swaps":[)" + swaps +
           R"(]}},"inputs":[],"outputs":[],"fee":0,"wots_signature":null,"public_key":""})";
  };
  // One list mixes both forms: the first element is an array, the second an object, and both must
  // give the same contract.
  const auto both = Transaction::from_json_value(*json::parse(settlement(nine + "," + std::string(kSwapText))));
  ASSERT_TRUE(both) << both.error();
  // std::get throws if the transaction holds another kind. The reference points into the result
  // above, which lives until the end of the test.
  const auto& swaps = std::get<DexSettlement>(both->tx_type).swaps;
  ASSERT_EQ(swaps.size(), 2u);
  EXPECT_EQ(swaps[0], sample_swap());
  EXPECT_EQ(swaps[1], sample_swap());

  // The good contract in front does not help: one bad element makes the whole transaction
  // unreadable.
  const auto short_one = Transaction::from_json_value(*json::parse(settlement(std::string(kSwapText) + "," + eight)));
  ASSERT_FALSE(short_one);
  EXPECT_EQ(short_one.error(), "invalid length 8, expected struct SwapContract with 9 elements");
  // Too many values are worded differently from too few: ten gives "fewer elements", eight names
  // the nine that are needed.
  const auto long_one = Transaction::from_json_value(*json::parse(settlement(ten)));
  ASSERT_FALSE(long_one);
  EXPECT_EQ(long_one.error(), "invalid length 10, expected fewer elements in array");
}

TEST(SwapContractJson, TextReaderTakesAnyOrderSkipsExtrasAndRejectsRepeats) {
  // Blanks around the object and the unknown "note" member are part of the test, besides the
  // changed order.
  const auto shuffled = SwapContract::from_json(
      R"( {"htlc_hash":"hh","btc_amount_sats":18446744073709551615,"orba_amount_flames":1000000000,"note":{"x":[]},)"
      R"("seller_btc_pubkey":"sp","seller_btc_address":"sb","seller_orba_address":"so","buyer_btc_pubkey":"bp",)"
      R"("buyer_btc_address":"bb","buyer_orba_address":"bo"} )");
  ASSERT_TRUE(shuffled) << shuffled.error();
  EXPECT_EQ(*shuffled, sample_swap());

  std::string without_hash(kSwapText);
  // erase() with a single position removes everything from there to the end, closing brace
  // included, so the brace is put back.
  without_hash.erase(without_hash.find(R"(,"htlc_hash":"hh")"));
  without_hash += "}";
  const auto missing = SwapContract::from_json(without_hash);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().rfind("missing field `htlc_hash` at line 1 column ", 0), 0u) << missing.error();

  // Dropping the opening brace of the sample lets a first htlc_hash go in front, so the name
  // occurs twice, as "first" and later as "hh".
  const std::string twice = R"({"htlc_hash":"first",)" + std::string(kSwapText).substr(1);
  const auto direct = SwapContract::from_json(twice);
  ASSERT_FALSE(direct);
  EXPECT_EQ(direct.error().rfind("duplicate field `htlc_hash` at line 1 column ", 0), 0u) << direct.error();
  // The generic value has already merged the repeats, keeping the later "hh", so the record step
  // sees one member and finds no fault.
  const auto through_value = SwapContract::from_json_value(*json::parse(twice));
  ASSERT_TRUE(through_value) << through_value.error();
  EXPECT_EQ(through_value->htlc_hash, "hh");

  // Only the ninth value, the hash, is missing. The wording matches the other route, with the
  // position added.
  const auto array_short = SwapContract::from_json(R"(["bo","bb","bp","so","sb","sp",1,2])");
  ASSERT_FALSE(array_short);
  EXPECT_EQ(array_short.error().rfind("invalid length 8, expected struct SwapContract with 9 elements at line 1 column ", 0), 0u)
      << array_short.error();
}

TEST(SwapContractJson, ListsRoundTripAndFailAsAWhole) {
  // The second contract is left at its defaults; empty texts and zeros are still written out, not
  // omitted.
  const std::vector<SwapContract> swaps = {sample_swap(), SwapContract{}};
  const std::string text = write_swap_list(swaps);
  EXPECT_EQ(text, "[" + std::string(kSwapText) +
                      R"(,{"buyer_orba_address":"","buyer_btc_address":"","buyer_btc_pubkey":"","seller_orba_address":"",)"
                      R"("seller_btc_address":"","seller_btc_pubkey":"","orba_amount_flames":0,"btc_amount_sats":0,"htlc_hash":""}])");
  const auto back = read_swap_list(text);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, swaps);
  EXPECT_EQ(write_swap_list({}), "[]");
  const auto empty = read_swap_list(" [ ] ");
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_TRUE(empty->empty());

  // The second object also lacks eight members, but the wrong type is met first, before the end of
  // the object shows what is missing. No partial list is returned.
  const auto bad = read_swap_list("[" + std::string(kSwapText) + R"(,{"htlc_hash":1}])");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().rfind("invalid type: integer `1`, expected a string at line 1 column ", 0), 0u) << bad.error();
  // A lone contract is not taken for a list of one.
  const auto not_list = read_swap_list(std::string(kSwapText));
  ASSERT_FALSE(not_list);
  EXPECT_EQ(not_list.error().rfind("invalid type: map, expected a sequence at line 1 column ", 0), 0u) << not_list.error();
}

}  // namespace
}  // namespace orbanite
