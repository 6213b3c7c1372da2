// The shared steps of a spending operation: amounts, memo forms, the funds
// text, the decoy answer, denominations and destination texts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "operations/pipeline/decoys.h"
#include "operations/pipeline/output_memo.h"
#include "operations/pipeline/pipeline_texts.h"
#include "operations/pipeline/spend_amounts.h"
#include "operations/pipeline/spend_recipes.h"
#include "operations/pipeline/spendable_output.h"
#include "operations/pipeline/transfer_build.h"
#include "primitives/common/encoding.h"
#include "primitives/json/writer.h"

namespace orbanite::ops {
namespace {

// Several tests stand a few units below this limit, so a sum either lands exactly on it or wraps
// by a known margin.
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// Writes a JSON array of `words` numbers, all 3 except the first, so a reader's result can be told
// from a zero blinding by word 0 alone. The guard keeps a count of 0 from writing into an empty
// vector.
std::string blinding_text(std::size_t words, std::uint64_t first = 7) {
  std::vector<std::uint64_t> values(words, 3);
  if (!values.empty()) values[0] = first;
  json::Writer writer;
  json::write_u64_list(writer, values);
  return std::move(writer).finish();
}

// The parentheses matter: with braces, 64 and 'a' would be read as a list of two characters. 64
// hex digits stand for 32 bytes, the size of the random part written in ValueMemoReadsBack.
const std::string kRandomHex(64, 'a');

TEST(AmountToSend, TypedTextsToTheNearestFlame) {
  struct Case {
    const char* typed;
    std::uint64_t flames;
  };
  // One ORBA is 10^9 flames. 0.29 and 0.3 have no exact binary fraction, so a conversion that cut
  // off instead of rounding could lose a flame; 289'999'999 would fail here.
  for (const Case& c : std::vector<Case>{{"0.29", 290'000'000},
                                         {"0.3", 300'000'000},
                                         {"1", 1'000'000'000},
                                         {"50000", 50'000'000'000'000},
                                         {"0.000000001", 1}}) {
    Result<Amount> amount = amount_to_send(c.typed);
    ASSERT_TRUE(amount.ok()) << c.typed << ": " << amount.error();
    EXPECT_EQ(amount->units(), c.flames) << c.typed;
  }
}

TEST(AmountToSend, NothingAndNonNumbersAreRefused) {
  // "0.0000000004" is 0.4 of a flame and rounds to nothing, so it must give the same error as a
  // plain "0".
  for (const char* typed : {"0", "0.0000000004", "-0"}) {
    Result<Amount> amount = amount_to_send(typed);
    ASSERT_FALSE(amount.ok()) << typed;
    // For "-0" only the refusal is fixed; which error text it carries is left open.
    if (std::string(typed) != "-0") {
      EXPECT_EQ(amount.error(), texts::kNothingToSend) << typed;
    }
  }
  // "nan" is here because general floating-point parsers accept it, and "0,5" because a parser
  // that stops at the comma would read it as 0.
  for (const char* typed : {"abc", "", "0,5", "nan", "-1"}) EXPECT_FALSE(amount_to_send(typed).ok()) << typed;
}

TEST(SpendTarget, AmountPlusFeeNeverWraps) {
  Result<Amount> target = spend_target(Amount::from_units(1'000'000'000), Amount::from_units(1000));
  ASSERT_TRUE(target.ok());
  EXPECT_EQ(target->units(), 1'000'001'000u);
  // In plain 64-bit arithmetic this sum would wrap to 999, a target that almost any coin would
  // cover.
  Result<Amount> saturated = spend_target(Amount::from_units(kMax), Amount::from_units(1000));
  ASSERT_FALSE(saturated.ok());
  EXPECT_EQ(saturated.error(), texts::kTargetOverflow);
  // The limit itself is allowed: this sum is exactly kMax.
  EXPECT_TRUE(spend_target(Amount::from_units(kMax - 1000), Amount::from_units(1000)).ok());
}

TEST(CoinSelection, ASumThatWouldWrapAddsNothing) {
  CoinSelection selection;
  ASSERT_TRUE(selection.add({"capsule-a", {}, Amount::from_units(kMax - 5), 0}, {}).ok());
  // kMax - 5 plus 6 would wrap to 0.
  Result<void> wrapped = selection.add({"capsule-b", {}, Amount::from_units(6), 0}, {});
  ASSERT_FALSE(wrapped.ok());
  EXPECT_EQ(wrapped.error(), texts::kSelectionOverflow);
  // A refused coin must leave no trace: count, blindings and sum have to keep describing the same
  // coins.
  EXPECT_EQ(selection.size(), 1u);
  EXPECT_EQ(selection.blindings().size(), 1u);
  EXPECT_EQ(selection.sum().units(), kMax - 5);
  // The selection stays usable after a refusal, and 5 more units fill it exactly to kMax.
  EXPECT_TRUE(selection.add({"capsule-c", {}, Amount::from_units(5), 0}, {}).ok());
  EXPECT_EQ(selection.sum().units(), kMax);
}

TEST(FundsCheck, ShortfallNamesTheTargetInShortestOrba) {
  struct Case {
    std::uint64_t target;
    const char* text;
  };
  for (const Case& c : std::vector<Case>{{1'000'001'000, "❌ Fonds insuffisants ! Besoin de 1.000001 ORBA."},
                                         {5'000'000'000, "❌ Fonds insuffisants ! Besoin de 5 ORBA."},
                                         {1000, "❌ Fonds insuffisants ! Besoin de 0.000001 ORBA."},
                                         {50'000'000'001'000, "❌ Fonds insuffisants ! Besoin de 50000.000001 ORBA."}}) {
    // One flame short is the smallest shortfall there is. The text names the whole target, not the
    // missing part: 1'000'001'000 flames show as 1.000001, with trailing zeros dropped, and
    // 5'000'000'000 as 5 without a point.
    Result<void> check = check_funds(Amount::from_units(c.target - 1), Amount::from_units(c.target));
    ASSERT_FALSE(check.ok());
    EXPECT_EQ(check.error(), c.text);
  }
  // Funds equal to the target are enough.
  EXPECT_TRUE(check_funds(Amount::from_units(1000), Amount::from_units(1000)).ok());
}

TEST(OutputMemo, ReadingRules) {
  const std::string full = "12|" + kRandomHex + "|" + blinding_text(1024, 99);
  struct Case {
    std::string payload;
    std::optional<std::uint64_t> amount;  // nothing: not spendable
    std::uint64_t first_word;             // of the blinding
  };
  // A third field that is no list of unsigned words is ignored, and the amount stands with a zero
  // blinding. A list that does read but has a length other than 1024 makes the memo unspendable,
  // and "[]" counts as such a list. The amount takes a leading plus but no minus or space, must
  // fit 64 bits and must not be 0.
  const std::vector<Case> cases = {
      {"5|" + kRandomHex, 5, 0},                                  // two fields: zero blinding
      {full, 12, 99},                                             // the vector it carries
      {"5|" + kRandomHex + "|not json", 5, 0},                    // third field unreadable
      {"5|" + kRandomHex + "|{\"a\":1}", 5, 0},                   // not an array
      {"5|" + kRandomHex + "|[1,-2]", 5, 0},                      // not unsigned words
      {"5|" + kRandomHex + "|" + blinding_text(1024) + "|x", 5, 0},  // four fields
      {"+7|" + kRandomHex, 7, 0},
      {"5|" + kRandomHex + "|" + blinding_text(1023), std::nullopt, 0},  // could not be balanced
      {"5|" + kRandomHex + "|" + blinding_text(1025), std::nullopt, 0},
      {"5|" + kRandomHex + "|[]", std::nullopt, 0},
      {"0|" + kRandomHex + "|MSG:bonjour", std::nullopt, 0},  // a message memo
      {"abc|" + kRandomHex, std::nullopt, 0},
      {"|" + kRandomHex, std::nullopt, 0},
      {"+|x", std::nullopt, 0},
      {"-5|x", std::nullopt, 0},
      {" 5|x", std::nullopt, 0},
      {"18446744073709551615|x", kMax, 0},
      {"18446744073709551616|x", std::nullopt, 0},
      {"5", std::nullopt, 0},
  };
  for (const Case& c : cases) {
    const std::optional<OutputMemo> memo = read_output_memo(c.payload);
    // Failure messages show only the start, since a payload with a full blinding runs to thousands
    // of characters.
    const std::string shown = c.payload.substr(0, 40);
    ASSERT_EQ(memo.has_value(), c.amount.has_value()) << shown;
    if (!memo) continue;
    EXPECT_EQ(memo->amount.units(), *c.amount) << shown;
    // The size is 1024 even where the memo carried no blinding. It is asserted, not just expected,
    // because the next line reads word 0.
    ASSERT_EQ(memo->blinding.size(), 1024u) << shown;
    EXPECT_EQ(memo->blinding[0], c.first_word) << shown;
  }
}

TEST(OutputMemo, ValueMemoReadsBack) {
  const Bytes random(32, 0xab);
  std::vector<std::uint64_t> blinding(1024);
  // The words differ by position and lie near 2^64, where doubles are 2048 apart. A reader that
  // went through floating point, signed numbers or another order would not give them back.
  for (std::size_t i = 0; i < blinding.size(); ++i) blinding[i] = kMax - i * 977;
  const SecretString memo = write_value_memo(Amount::from_units(1234), random, blinding);
  EXPECT_TRUE(memo.view().starts_with("1234|" + hex_encode(random) + "|[" + std::to_string(kMax) + ","));
  const std::optional<OutputMemo> read = read_output_memo(memo.view());
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->amount.units(), 1234u);
  EXPECT_EQ(read->blinding, blinding);

  // The text holds the separator itself and is written unescaped, so this memo splits into four
  // fields. Its amount of 0 is what keeps it from being read as a coin.
  const SecretString message = write_message_memo(random, "POE", "a|b");
  EXPECT_EQ(message.str(), "0|" + hex_encode(random) + "|POE:a|b");
  EXPECT_FALSE(read_output_memo(message.view()).has_value());
}

// 64 + 1 + 128 = 193 characters, the length the refused cases below vary or keep on purpose.
std::string key_text(char fill) { return std::string(64, fill) + "_" + std::string(128, fill); }

TEST(Decoys, OnlyKeyTextsOfTheNodeAnswerAreKept) {
  const std::string a = key_text('a');
  const std::string b = key_text('1');
  struct Case {
    std::string answer;
    std::vector<std::string> decoys;
  };
  // Entries are judged one by one, so a bad one is dropped without losing its neighbours, and a
  // nested array is not searched. An answer that is not an array at all gives an empty list, not
  // an error.
  const std::vector<Case> cases = {
      {"[\"" + a + "\",\"" + b + "\"]", {a, b}},
      {"[\"" + b + "\",\"" + a + "\",\"" + b + "\"]", {b, a, b}},  // repeats are the ring's to drop
      {"not json", {}},
      {"{\"keys\":[\"" + a + "\"]}", {}},
      {"\"" + a + "\"", {}},
      {"[1, null, \"" + a + "\", [\"" + b + "\"]]", {a}},
      {"[\"" + a.substr(1) + "\", \"" + a + "0\"]", {}},                       // one short, one long
      {"[\"" + std::string(64, 'A') + "_" + std::string(128, 'A') + "\"]", {}},  // upper case
      {"[\"" + std::string(193, 'a') + "\"]", {}},                              // no separator
      {"[\"" + std::string(64, 'a') + "_" + std::string(127, 'a') + "g\"]", {}},  // not hex
      {"[\"" + std::string(64, 'a') + "_" + std::string(127, 'a') + "_\"]", {}},  // second separator
      {"[]", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(read_decoys(c.answer), c.decoys) << c.answer.substr(0, 60);
}

TEST(Denominations, PowersOfTenInDescendingOrder) {
  using List = std::vector<std::uint64_t>;
  // Each decimal digit says how often its power occurs: one 1000, two 100s, three 10s, four 1s.
  EXPECT_EQ(split_into_denominations(Amount::from_units(1234)), (List{1000, 100, 100, 10, 10, 10, 1, 1, 1, 1}));
  const std::uint64_t top = kLargestDenomination;
  // Above the largest denomination the split repeats it: 25 * 10^12 is twice 10^13, and the
  // remaining 5 * 10^12 gives five pieces of 10^12.
  EXPECT_EQ(split_into_denominations(Amount::from_units(25'000'000'000'000)),
            (List{top, top, top / 10, top / 10, top / 10, top / 10, top / 10}));
  EXPECT_TRUE(split_into_denominations(Amount()).empty());

  // The largest transfer: four times 10^13 and nine of every lower power.
  const List largest = split_into_denominations(Amount::from_units(50'000'000'000'000 - 1));
  // 4 pieces of 10^13 plus 9 for each of the 13 powers from 10^12 down to 1: 4 + 117 = 121.
  ASSERT_EQ(largest.size(), 121u);
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < largest.size(); ++i) {
    sum += largest[i];
    if (i > 0) {
      EXPECT_LE(largest[i], largest[i - 1]);
    }
  }
  EXPECT_EQ(sum, 50'000'000'000'000u - 1);
  EXPECT_EQ(std::count(largest.begin(), largest.end(), top), 4);
}

// The count the bound is checked with is the length of the split, and no
// real transfer reaches the bound while a coin claiming near 2^64 flames does.
TEST(Denominations, TheOutputBoundSparesEveryRealTransfer) {
  for (const std::uint64_t flames : {0ull, 1ull, 1234ull, 99'999'999'999'999ull, 123'456'789'012'345'678ull})
    EXPECT_EQ(denomination_count(Amount::from_units(flames)), split_into_denominations(Amount::from_units(flames)).size())
        << flames;
  constexpr std::uint64_t kOrba = 1'000'000'000;
  struct Case {
    std::uint64_t amount, change;
    bool refused;
  };
  // The first case splits into 121 + 126 = 247 pieces. With one ORBA as a single piece, the next
  // two make 901, accepted, and 1001, refused; the test does not fix the bound any closer. The
  // last change alone would need more than 1.8 million pieces.
  for (const Case& c : std::vector<Case>{{50'000'000'000'000 - 1, 100'000'000'000'000 - 1, false},
                                         {kOrba, 9'000'000'000'000'000, false},
                                         {kOrba, 10'000'000'000'000'000, true},
                                         {kOrba, ~0ull - kOrba - 1000, true}}) {
    const Result<void> checked = check_transfer_outputs(Amount::from_units(c.amount), Amount::from_units(c.change));
    EXPECT_EQ(!checked.ok(), c.refused) << c.change;
    if (!checked.ok()) {
      // Only the opening is compared, so the count that follows is free to vary.
      EXPECT_TRUE(checked.error().starts_with("❌ Transaction refusée : elle compterait ")) << checked.error();
    }
  }
}

TEST(DestinationKey, PrefixesAreRemovedWhereverTheyStand) {
  Bytes key(1184);
  // The cast wraps modulo 256, and as 7 is odd every byte value turns up, so the text uses the
  // whole base64url alphabet, including '-' and '_'.
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i * 7);
  const std::string bare = base64url_encode(key);
  const std::string middle = bare.substr(0, 100) + "pq_orba_" + bare.substr(100);
  for (const std::string& text : {bare, "pq_orba_" + bare, "orbanite:pq_orba_" + bare, "L2_ORBA_" + bare,
                                  "htlc_orba_" + bare, middle, "orbanite:" + bare + "orbanite:"}) {
    Result<Bytes> decoded = decode_destination_key(text);
    ASSERT_TRUE(decoded.ok()) << text.substr(0, 30);
    EXPECT_EQ(*decoded, key);
  }
  // One pass per prefix: halves brought together by a removal stay (and
  // read as base64url, which "pq_orba_" is made of).
  Result<Bytes> rejoined = decode_destination_key("pq_orpq_orba_ba_" + bare);
  ASSERT_TRUE(rejoined.ok());
  EXPECT_NE(*rejoined, key);

  const Bytes short_key(2, 1);  // "AQE" unpadded, "AQE=" padded
  // Two bytes decode without complaint, so a caller that needs a full-length key has to check the
  // size itself.
  ASSERT_TRUE(decode_destination_key("pq_orba_AQE").ok());
  // Refused in turn are padding, a last character with non-zero unused bits ('F' where 'E' is the
  // canonical form), a character of the standard base64 alphabet, a space, and a lone character,
  // whose six bits cannot fill a byte.
  for (const char* refused : {"pq_orba_AQE=", "pq_orba_AQF", "pq_orba_A+E", "pq_orba_ AQE", "pq_orba_A"}) {
    Result<Bytes> decoded = decode_destination_key(refused);
    ASSERT_FALSE(decoded.ok()) << refused;
    EXPECT_EQ(decoded.error(), "Adresse ORBA invalide");
  }
}

TEST(RingDraft, DecoysJoinInAnswerOrderWithoutRepeats) {
  const std::string own = key_text('f');
  std::vector<std::string> distinct;
  std::vector<std::string> decoys;
  decoys.push_back(own);  // the wallet's own key offered back
  for (int i = 0; i < 70; ++i) {
    std::string text = key_text('0');
    const std::string digits = std::to_string(i);
    // Overwriting the tail, not appending, keeps the text at 193 characters while making each one
    // distinct.
    text.replace(text.size() - digits.size(), digits.size(), digits);
    distinct.push_back(text);
    decoys.push_back(text);
    if (i == 3) decoys.push_back(text);  // a repeat
  }
  RingDraft draft(own, decoys);
  EXPECT_EQ(draft.missing(), 0u);
  // shuffle() is called on an rvalue, so the draft is given up here and not used again.
  const Ring ring = std::move(draft).shuffle();
  ASSERT_EQ(ring.keys.size(), 64u);
  EXPECT_EQ(ring.keys[ring.signer_position], own);
  std::vector<std::string> sorted = ring.keys;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
  // The first 63 distinct decoys are in, the later ones are not.
  for (std::size_t i = 0; i < distinct.size(); ++i) {
    const bool in_ring = std::find(ring.keys.begin(), ring.keys.end(), distinct[i]) != ring.keys.end();
    // The own key and the repeat must not use up a place: if the repeat did, number 62 would be
    // left out.
    EXPECT_EQ(in_ring, i < 63) << i;
  }

  RingDraft empty(own, {});
  EXPECT_EQ(empty.missing(), 63u);
}

TEST(RingDraft, ShuffleMovesTheSigner) {
  const std::string own = key_text('f');
  std::vector<std::string> decoys;
  for (char c : std::string("0123456789abcde")) {
    // 192 characters plus one digit keep the key length, and 15 * 5 = 75 distinct decoys are more
    // than the 63 places, so no fill is needed.
    for (int i = 0; i < 5; ++i) decoys.push_back(key_text(c).substr(0, 192) + std::to_string(i));
  }
  std::set<std::size_t> positions;
  for (int run = 0; run < 300; ++run) {
    const Ring ring = std::move(RingDraft(own, decoys)).shuffle();
    ASSERT_EQ(ring.keys[ring.signer_position], own);
    positions.insert(ring.signer_position);
  }
  // The positions are random, so the threshold sits far below the expected count to keep chance
  // from failing the test.
  EXPECT_GT(positions.size(), 40u);  // about 63 expected; a fixed place gives 1
}

TEST(RingDraft, FreshKeysFillWhatTheDecoysLeave) {
  const std::string own = key_text('f');
  std::vector<std::string> decoys;
  // 190 characters plus three digits, 100 to 159, make 60 distinct keys of the right length and
  // leave three places open.
  for (int i = 0; i < 60; ++i) decoys.push_back(key_text('0').substr(0, 190) + std::to_string(100 + i));
  RingDraft draft(own, decoys);
  draft.fill(2);
  const Ring ring = std::move(draft).shuffle();
  ASSERT_EQ(ring.keys.size(), 64u);
  EXPECT_EQ(ring.keys[ring.signer_position], own);
  // A set as large as the ring proves that no fresh key repeats another member.
  EXPECT_EQ(std::set<std::string>(ring.keys.begin(), ring.keys.end()).size(), 64u);
  std::size_t fresh = 0;
  for (const std::string& key : ring.keys) {
    EXPECT_TRUE(is_wots_public_key_text(key));
    // Whatever is neither the own key nor a decoy must come from fill(); 63 - 60 leaves exactly 3.
    if (key != own && std::find(decoys.begin(), decoys.end(), key) == decoys.end()) ++fresh;
  }
  EXPECT_EQ(fresh, 3u);
}

}  // namespace
}  // namespace orbanite::ops
