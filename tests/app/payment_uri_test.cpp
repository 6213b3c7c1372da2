// Payment codes: what the receive panel writes, what the send screen reads
// back, and the texts shown around them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/qr/payment_uri.h"
#include "app/ui/receive_panel.h"

namespace orbanite::app {
namespace {

// An L1 address: the Kyber key as unpadded base64url text, 1579 characters.
const std::string kOrbaAddress = std::string(1579, 'A').replace(10, 3, "_-9");
const std::string kBtcAddress = "tb1qw508d6qejxtdg4y5r3zarvary0c5xw7kxpjzsx";

// Empty braces as the amount leave out the "?amount=" part, and a given amount is written as it
// stands, "2.50" and not "2.5". The parentheses around PaymentUri{...} keep the macro from
// splitting its arguments at the commas.
TEST(PaymentUri, AddressRowCodes) {
  EXPECT_EQ((PaymentUri{PaymentAsset::kOrba, kOrbaAddress, {}}.text()), "orba://" + kOrbaAddress);
  EXPECT_EQ((PaymentUri{PaymentAsset::kBtc, kBtcAddress, {}}.text()), "bitcoin:" + kBtcAddress);
  const PaymentUri with_amount{PaymentAsset::kOrba, "abc", "2.50"};
  EXPECT_EQ(with_amount.text(), "orba://abc?amount=2.50");
}

TEST(PaymentUri, AmountPartOnlyForANumberAboveZero) {
  struct Case {
    const char* typed;
    bool has_amount;
  };
  // The whole text must read as a number above zero. "1e-400" is too small for a double, reads as
  // 0 and is dropped, while "1e400" reads as infinity and is kept. Spaces, a decimal comma, a
  // double sign and hexadecimal are refused.
  const Case cases[] = {
      {"2.5", true},   {"2.50", true},  {"0", false},   {"-1", false},  {"", false},      {"abc", false},
      {" 2", false},   {"2 ", false},   {"+2", true},   {"1e3", true},  {".5", true},     {"5.", true},
      {"0,5", false},  {"1e-400", false}, {"0.0", false}, {"-0", false}, {"nan", false},  {"1e400", true},
      {"+-1", false},  {"0x10", false},
  };
  for (const Case& c : cases) {
    const std::string code = payment_code_with_amount("orba://" + kOrbaAddress, c.typed);
    if (c.has_amount) {
      // The amount follows as typed, so "+2" and "5." appear in the code unchanged.
      EXPECT_EQ(code, "orba://" + kOrbaAddress + "?amount=" + c.typed) << c.typed;
    } else {
      EXPECT_EQ(code, "orba://" + kOrbaAddress) << c.typed;
    }
  }
}

// Out of range is not a failure: too large gives infinity with its sign, too small gives 0. An
// empty result is kept for text that is no number, such as "1,5" or a lone "+". Negative numbers
// do parse, so callers must check the sign themselves.
TEST(PaymentUri, TypedAmountReadAsAFloat) {
  EXPECT_EQ(parse_typed_amount("2.50"), 2.5);
  EXPECT_EQ(parse_typed_amount("+7"), 7.0);
  EXPECT_EQ(parse_typed_amount("-1"), -1.0);
  EXPECT_EQ(parse_typed_amount("1e-400"), 0.0);
  EXPECT_TRUE(std::isinf(*parse_typed_amount("1e400")));
  EXPECT_TRUE(std::isinf(*parse_typed_amount("-" + std::string(400, '9'))));
  EXPECT_EQ(parse_typed_amount("0." + std::string(400, '0') + "1"), 0.0);
  EXPECT_FALSE(parse_typed_amount("1,5"));
  EXPECT_FALSE(parse_typed_amount(""));
  EXPECT_FALSE(parse_typed_amount("+"));
}

// Only lowercase "bitcoin:" with something after it counts as BTC; all other text, the empty one
// included, falls back to kOrba and its file name.
TEST(PaymentUri, AssetAndFileName) {
  struct Case {
    std::string code;
    PaymentAsset asset;
    const char* file;
  };
  const Case cases[] = {
      {"bitcoin:" + kBtcAddress, PaymentAsset::kBtc, "bitcoin_payment_qr.png"},
      {"bitcoin:x", PaymentAsset::kBtc, "bitcoin_payment_qr.png"},
      {"bitcoin:", PaymentAsset::kOrba, "orbanite_payment_qr.png"},  // not longer than 7
      {"orba://" + kOrbaAddress, PaymentAsset::kOrba, "orbanite_payment_qr.png"},
      {"", PaymentAsset::kOrba, "orbanite_payment_qr.png"},
      {"BITCOIN:abc", PaymentAsset::kOrba, "orbanite_payment_qr.png"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(payment_asset_of(c.code), c.asset) << c.code;
    EXPECT_EQ(payment_qr_file_name(payment_asset_of(c.code)), c.file) << c.code;
  }
}

TEST(PaymentUri, ScannedCodesReadBack) {
  struct Case {
    std::string code;
    PaymentAsset asset;
    std::string address;
    std::optional<std::string> amount;
    bool has_query;
  };
  const Case cases[] = {
      {"orba://" + kOrbaAddress + "?amount=1.5", PaymentAsset::kOrba, kOrbaAddress, "1.5", true},
      {"orba://" + kOrbaAddress, PaymentAsset::kOrba, kOrbaAddress, std::nullopt, false},
      {"bitcoin:" + kBtcAddress + "?label=x", PaymentAsset::kBtc, kBtcAddress, std::nullopt, true},
      {"bitcoin:" + kBtcAddress + "?amount=0.001", PaymentAsset::kBtc, kBtcAddress, "0.001", true},
      // Every scheme text and every "amount=" goes, as the reader has it.
      {"orba://abcbitcoin:def?amount=2amount=", PaymentAsset::kOrba, "abcdef", "2", true},
      {"orba://a?b?amount=1", PaymentAsset::kOrba, "a", std::nullopt, true},
      {"orba://?amount=3", PaymentAsset::kOrba, "", "3", true},
  };
  for (const Case& c : cases) {
    const auto scanned = PaymentUri::parse(c.code);
    ASSERT_TRUE(scanned) << c.code;
    EXPECT_EQ(scanned->asset, c.asset) << c.code;
    EXPECT_EQ(scanned->address, c.address) << c.code;
    EXPECT_EQ(scanned->amount, c.amount) << c.code;
    EXPECT_EQ(scanned->has_query, c.has_query) << c.code;
  }
  // The scheme must stand at the very start, in lowercase and complete; a leading space is enough
  // to refuse the code.
  for (const char* not_payment : {"abaisser abandon", "", "ORBA://x", " orba://x", "bitcoin"}) {
    EXPECT_FALSE(PaymentUri::parse(not_payment)) << not_payment;
  }
}

// The amount is compared as text, so "2.50" must keep its zero and "1e3" must not come back as
// 1000.
TEST(PaymentUri, WrittenCodeReadsBackToItsParts) {
  for (const char* typed : {"2.5", "2.50", "0.000000001", "1e3"}) {
    const std::string code = payment_code_with_amount("orba://" + kOrbaAddress, typed);
    const auto scanned = PaymentUri::parse(code);
    ASSERT_TRUE(scanned);
    EXPECT_EQ(scanned->address, kOrbaAddress);
    EXPECT_EQ(scanned->amount, std::string(typed));
  }
}

TEST(PaymentUri, ShortenedBeyondSixtyCharacters) {
  const std::string sixty(60, 'a');
  EXPECT_EQ(shortened_payment_code(sixty), sixty);
  // 61 characters, 25 + 11 + 25: the 11 in the middle give way to three dots, leaving 53.
  const std::string sixty_one = std::string(25, 'b') + std::string(11, 'm') + std::string(25, 'e');
  EXPECT_EQ(shortened_payment_code(sixty_one), std::string(25, 'b') + "..." + std::string(25, 'e'));
  // Characters, not bytes: an accented code of 60 characters stays whole.
  std::string accented;
  // Each "é" takes two bytes in UTF-8, so these 60 characters are 120 bytes and a limit counted in
  // bytes would shorten them.
  for (int i = 0; i < 60; ++i) accented += "é";
  EXPECT_EQ(shortened_payment_code(accented), accented);
  accented += "é";
  std::string head, tail;
  for (int i = 0; i < 25; ++i) head += "é", tail += "é";
  EXPECT_EQ(shortened_payment_code(accented), head + "..." + tail);
}

// Two decimals, no thousands separator, and the minus sign after the dollar sign. 2.5 * 0.125 is
// 0.3125 and shows as 0.31; zero and negative values still give a text.
TEST(PaymentUri, DollarEstimate) {
  EXPECT_EQ(ui::usd_estimate_text(0 * 2.0), "≈ $ 0.00 USD");
  EXPECT_EQ(ui::usd_estimate_text(-1 * 2.0), "≈ $ -2.00 USD");
  EXPECT_EQ(ui::usd_estimate_text(2.5 * 0.125), "≈ $ 0.31 USD");
  EXPECT_EQ(ui::usd_estimate_text(1234567.891), "≈ $ 1234567.89 USD");
}

}  // namespace
}  // namespace orbanite::app
