/*
 * Pins the JSON form of a transaction: the exact text written, the forms accepted and the wording
 * of errors. Reading has two routes. read_through_value() parses the text into a generic value and
 * builds the record from that, while Transaction::from_json() reads the text directly and adds
 * line and column to its errors. Both read the full sample alike, but they differ on repeated
 * members and surplus elements. full_transaction() and kFullTransactionText describe the same
 * record and have to change together.
 */
#include "primitives/records/transaction.h"

#include <gtest/gtest.h>

#include <string>

#include "primitives/json/reader.h"
#include "primitives/json/writer.h"

namespace orbanite {
namespace {

// Reads a transaction the way the scans do: text, generic value, record.
Result<Transaction> read_through_value(std::string_view text) {
  auto value = json::parse(text);
  // The prefix marks a fault in the JSON itself. The errors expected below lack it, which shows
  // that the text parsed and the record step refused it.
  if (!value) return fail("parse: " + value.error());
  return Transaction::from_json_value(std::move(value).value());
}

// Fills both lists and the optional signature, so the written text has no null and no empty list
// that could hide a lost member.
Transaction full_transaction() {
  Transaction tx;
  tx.tx_type = HTLCLock{.hash = "ab", .timeout_block = 7};
  TransactionInput input;
  input.mpc_ring = MpcRingSignature{.key_image = "k",
                                    .ring_root = "r",
                                    .ring_decoys = {"a", "b"},
                                    .real_wots_sig = WotsSignature{.chains = {"c1", "c2"}},
                                    .merkle_proof = {"m"}};
  // 18446744073709551615 is 2^64 - 1, which a double cannot hold exactly. A reader that went
  // through floating point would change it and fail the comparison.
  input.commitment.t_vector = {1, 18446744073709551615ull};
  input.source_height = 5;
  tx.inputs.push_back(input);
  tx.outputs.push_back(TransactionOutput{.stealth_address = "pq_orba_0011",
                                         .kyber_capsule = "cc",
                                         .aes_vault = "vv",
                                         .lattice_commitment = LWECommitment{.t_vector = {0}}});
  tx.fee = 100;
  tx.wots_signature = WotsSignature{.chains = {"s"}};
  tx.public_key = "pk";
  return tx;
}

// The adjacent raw strings join into a single line without blanks, so the comparison with the
// writer's output is byte for byte.
constexpr std::string_view kFullTransactionText =
    R"({"tx_type":{"HTLCLock":{"hash":"ab","timeout_block":7}},)"
    R"("inputs":[{"mpc_ring":{"key_image":"k","ring_root":"r","ring_decoys":["a","b"],)"
    R"("real_wots_sig":{"chains":["c1","c2"]},"merkle_proof":["m"]},)"
    R"("commitment":{"t_vector":[1,18446744073709551615]},"source_height":5}],)"
    R"("outputs":[{"stealth_address":"pq_orba_0011","kyber_capsule":"cc","aes_vault":"vv",)"
    R"("lattice_commitment":{"t_vector":[0]}}],)"
    R"("fee":100,"wots_signature":{"chains":["s"]},"public_key":"pk"})";

TEST(TransactionJson, WritesEveryMemberInDeclarationOrderWithoutBlanks) {
  EXPECT_EQ(full_transaction().to_json(), kFullTransactionText);
}

TEST(TransactionJson, ReadsBackFromTextAndFromGenericValue) {
  const auto from_value = read_through_value(kFullTransactionText);
  ASSERT_TRUE(from_value) << from_value.error();
  EXPECT_EQ(*from_value, full_transaction());
  const auto from_text = Transaction::from_json(kFullTransactionText);
  ASSERT_TRUE(from_text) << from_text.error();
  EXPECT_EQ(*from_text, full_transaction());
}

// An absent signature is written as null rather than left out, and the fee, not set here, is
// written as 0. Reading the text back must give the same record, so null has to return as absent.
TEST(TransactionJson, UnsignedTransactionWritesNullSignatureAndEmptyLists) {
  Transaction tx;
  tx.tx_type = HTLCRefund{.hash = "h"};
  tx.public_key = "p";
  const std::string text = tx.to_json();
  EXPECT_EQ(text, R"({"tx_type":{"HTLCRefund":{"hash":"h"}},"inputs":[],"outputs":[],"fee":0,)"
                  R"("wots_signature":null,"public_key":"p"})");
  const auto back = read_through_value(text);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, tx);
}

TEST(TransactionJson, SignatureMissingOrNullReadsAsAbsent) {
  for (const char* text : {R"({"tx_type":"Standard","inputs":[],"outputs":[],"fee":1,"public_key":"p"})",
                           R"({"tx_type":"Standard","inputs":[],"outputs":[],"fee":1,"wots_signature":null,"public_key":"p"})"}) {
    const auto tx = read_through_value(text);
    ASSERT_TRUE(tx) << text << ": " << tx.error();
    EXPECT_FALSE(tx->wots_signature.has_value()) << text;
    EXPECT_EQ(tx->fee, 1u);
  }
}

TEST(TransactionJson, ArrayFormAndItsLengthErrors) {
  // The array form goes by position: kind, inputs, outputs, fee, signature, public key. Here null
  // holds the place of the absent signature.
  const auto six = read_through_value(R"(["Standard",[],[],3,null,"p"])");
  ASSERT_TRUE(six) << six.error();
  EXPECT_EQ(six->fee, 3u);
  EXPECT_EQ(six->public_key, "p");

  struct Case {
    const char* text;
    const char* error;
  };
  for (const Case& c : {
           Case{R"(["Standard",[],[],3,null])", "invalid length 5, expected struct Transaction with 6 elements"},
           Case{R"(["Standard",[],[],3,null,"p",1])", "invalid length 7, expected fewer elements in array"},
           Case{R"([])", "invalid length 0, expected struct Transaction with 6 elements"},
       }) {
    const auto tx = read_through_value(c.text);
    ASSERT_FALSE(tx) << c.text;
    EXPECT_EQ(tx.error(), c.error) << c.text;
  }
  // Read from text, a surplus element is left over after the record.
  const auto seven = Transaction::from_json(R"(["Standard",[],[],3,null,"p",1])");
  ASSERT_FALSE(seven);
  // A search that may only match at position 0 is a prefix test. It pins the wording and leaves
  // the column number free.
  EXPECT_EQ(seven.error().rfind("trailing characters at line 1 column ", 0), 0u) << seven.error();
  // The comma after the sixth element is a syntax fault, so it gets another message than a real
  // seventh element.
  const auto comma = Transaction::from_json(R"(["Standard",[],[],3,null,"p",])");
  ASSERT_FALSE(comma);
  EXPECT_EQ(comma.error().rfind("trailing comma at line 1 column ", 0), 0u) << comma.error();
}

TEST(TransactionJson, MemberFaultsNameTheFirstInDeclarationOrder) {
  struct Case {
    const char* text;
    const char* error;
  };
  // An empty signature object is not null, so it must have its chains. The second row lacks both
  // ring_root and merkle_proof, and the one declared first is named. "Fee" does not count as
  // "fee", because names match exactly. With only public_key present, tx_type is the first one
  // missing.
  const Case cases[] = {
      {R"({"tx_type":"Standard","inputs":[],"outputs":[],"fee":1,"wots_signature":{},"public_key":"p"})",
       "missing field `chains`"},
      {R"({"tx_type":"Standard","inputs":[{"mpc_ring":{"key_image":"k","ring_decoys":[],"real_wots_sig":{"chains":[]}},)"
       R"("commitment":{"t_vector":[]},"source_height":0}],"outputs":[],"fee":1,"wots_signature":null,"public_key":"p"})",
       "missing field `ring_root`"},
      {R"({"Fee":1,"tx_type":"Standard","inputs":[],"outputs":[],"public_key":"p"})", "missing field `fee`"},
      {R"({"public_key":"p"})", "missing field `tx_type`"},
      {R"("Standard")", "invalid type: string \"Standard\", expected struct Transaction"},
      {R"(5)", "invalid type: integer `5`, expected struct Transaction"},
  };
  for (const Case& c : cases) {
    const auto tx = read_through_value(c.text);
    ASSERT_FALSE(tx) << c.text;
    EXPECT_EQ(tx.error(), c.error) << c.text;
  }
}

TEST(TransactionJson, UnknownMembersAreSkippedWhateverTheyHold) {
  // "Fee" holds a text here, which would be a type error if it were taken for the fee; the value 2
  // comes from the exact name.
  const auto tx = read_through_value(
      R"({"extra":[1,{"a":[null]}],"Fee":"x","tx_type":"Coinbase","inputs":[],"outputs":[],"fee":2,)"
      R"("wots_signature":null,"public_key":"p","zzz":{}})");
  ASSERT_TRUE(tx) << tx.error();
  EXPECT_EQ(tx->fee, 2u);
  EXPECT_TRUE(std::holds_alternative<Coinbase>(tx->tx_type));
}

TEST(TransactionJson, UnsignedMembersTakeExactIntegersOnly) {
  struct Case {
    const char* fee;
    const char* error;  // nullptr: reads
  };
  // The way a number is spelled decides its type: 1e2 equals 100, yet the exponent makes it
  // floating point, and the error shows it as 100.0. 18446744073709551615 is the largest value
  // that fits.
  const Case cases[] = {
      {"18446744073709551615", nullptr},
      {"0", nullptr},
      {"-1", "invalid value: integer `-1`, expected u64"},
      {"1.0", "invalid type: floating point `1.0`, expected u64"},
      {"1e2", "invalid type: floating point `100.0`, expected u64"},
      {"\"1\"", "invalid type: string \"1\", expected u64"},
      {"null", "invalid type: null, expected u64"},
  };
  // Beyond the range the number is a double; its wording is the reader's.
  const auto beyond = read_through_value(
      R"({"tx_type":"Standard","inputs":[],"outputs":[],"fee":18446744073709551616,"public_key":"p"})");
  ASSERT_FALSE(beyond);
  EXPECT_EQ(beyond.error().rfind("invalid type: floating point `", 0), 0u) << beyond.error();
  EXPECT_NE(beyond.error().find("`, expected u64"), std::string::npos) << beyond.error();
  for (const Case& c : cases) {
    const std::string text = std::string(R"({"tx_type":"Standard","inputs":[],"outputs":[],"fee":)") + c.fee +
                             R"(,"wots_signature":null,"public_key":"p"})";
    const auto tx = read_through_value(text);
    if (c.error == nullptr) {
      ASSERT_TRUE(tx) << c.fee << ": " << tx.error();
      // Comparing as decimal text lets the input serve as the expected value, with no rounding in
      // between.
      EXPECT_EQ(std::to_string(tx->fee), c.fee);
    } else {
      ASSERT_FALSE(tx) << c.fee;
      EXPECT_EQ(tx.error(), c.error) << c.fee;
    }
  }
}

TEST(TransactionJson, TextsAreEscapedByTheWritingRule) {
  Transaction tx;
  tx.public_key = "\"\\\t\x01/\x7f\xc3\xa9\n";
  const std::string text = tx.to_json();
  // The middle piece is an ordinary literal because a raw string would keep \x7f as four
  // characters.
  EXPECT_NE(text.find(R"("public_key":"\"\\\t\u0001/)" "\x7f\xc3\xa9" R"(\n")"), std::string::npos) << text;
  const auto back = read_through_value(text);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->public_key, tx.public_key);
}

TEST(TransactionJson, RepeatedMemberKeepsItsLastValueThroughTheGenericValue) {
  // The routes disagree on this text. The generic value keeps one entry per name, so fee 1 gives
  // way to 9, while the direct reader meets the second fee and refuses. Moving a caller from one
  // route to the other changes what it accepts.
  const char* text = R"({"tx_type":"Standard","fee":1,"inputs":[],"outputs":[],"fee":9,"public_key":"p"})";
  const auto tx = read_through_value(text);
  ASSERT_TRUE(tx) << tx.error();
  EXPECT_EQ(tx->fee, 9u);
  const auto direct = Transaction::from_json(text);
  ASSERT_FALSE(direct);
  EXPECT_EQ(direct.error().rfind("duplicate field `fee` at line 1 column ", 0), 0u) << direct.error();
}

TEST(TransactionJson, BlockEntryWrittenSortedReadsBackToTheSameRecord) {
  auto value = json::parse(kFullTransactionText);
  ASSERT_TRUE(value) << value.error();
  // Writing the generic value orders members by name, not by declaration, so the record reader
  // must not depend on their order.
  const std::string sorted = json::to_text(*value);
  EXPECT_EQ(sorted.rfind(R"({"fee":100,"inputs":[{"commitment":)", 0), 0u) << sorted;
  // Positions of the top-level names in alphabetical order; they must rise. The colon after
  // "outputs" ties the search to a member name.
  const auto order = {sorted.find("\"fee\""), sorted.find("\"inputs\""), sorted.find("\"outputs\":"),
                      sorted.rfind("\"public_key\""), sorted.find("\"tx_type\""), sorted.rfind("\"wots_signature\"")};
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << sorted;
  const auto back = read_through_value(sorted);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, full_transaction());
}

TEST(WotsSignatureJson, ArrayFormHoldsOneListOfTexts) {
  // The outer array stands for the record and the inner one for its single member. Without the
  // outer array, "a" is taken for the whole list and refused.
  const auto array_form = WotsSignature::from_json_value(*json::parse(R"([["a","b"]])"));
  ASSERT_TRUE(array_form) << array_form.error();
  EXPECT_EQ(array_form->chains, (std::vector<std::string>{"a", "b"}));
  const auto bare = WotsSignature::from_json_value(*json::parse(R"(["a","b"])"));
  ASSERT_FALSE(bare);
  EXPECT_EQ(bare.error(), "invalid type: string \"a\", expected a sequence");
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ((WotsSignature{.chains = {"x", "y"}}).to_json(), R"({"chains":["x","y"]})");
}

}  // namespace
}  // namespace orbanite
