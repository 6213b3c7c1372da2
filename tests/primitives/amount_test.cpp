/*
 * Checks how coin amounts pass between typed text, floating-point coins, whole units and printed
 * text. Amounts are unsigned 64-bit counts of units, 10^9 to the coin for kFlames and 10^8 for
 * kSatoshis, so the cases gather around rounding at the last decimal and around the ceiling of
 * 2^64 - 1. The larger tests walk a table of inputs, and an empty optional there stands for an
 * input that must be refused. The formatting test feeds its plain text back to the parser, which
 * ties the two directions together. The tests share no state and can run in any order.
 */
#include "primitives/common/amount.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace orbanite {
namespace {

struct ParseCase {
  const char* text;
  CoinUnit unit;
  // An optional keeps a refusal apart from a valid zero: "0" expects 0 units, while "-0" expects
  // no amount at all.
  std::optional<std::uint64_t> units;  // nullopt: refused
};

// The last accepted digit and the first refused one sit side by side: 18446744073.709551615 coins
// is exactly 2^64 - 1 units, and one unit more is refused rather than wrapped. An exponent too
// small for a unit rounds to 0, but one too large is an error.
TEST(Amount, TypedTextsToNearestUnit) {
  const ParseCase cases[] = {
      {"0.29", CoinUnit::kFlames, 290'000'000},  // truncating 0.29 * 1e9 gives 289,999,999
      {"0.3", CoinUnit::kFlames, 300'000'000},
      {"1e-9", CoinUnit::kFlames, 1},
      {"0.000000001", CoinUnit::kFlames, 1},
      {"0.0000000005", CoinUnit::kFlames, 1},   // half rounds away from zero
      {"0.0000000004999", CoinUnit::kFlames, 0},
      {"50000.000000001", CoinUnit::kFlames, 50'000'000'000'001},
      {"1e3", CoinUnit::kFlames, 1'000'000'000'000},
      {"1E+3", CoinUnit::kFlames, 1'000'000'000'000},
      {" 12 ", CoinUnit::kFlames, 12'000'000'000},
      {"+5", CoinUnit::kFlames, 5'000'000'000},
      {".5", CoinUnit::kFlames, 500'000'000},
      {"5.", CoinUnit::kFlames, 5'000'000'000},
      {"0", CoinUnit::kFlames, 0},
      {"000.000", CoinUnit::kFlames, 0},
      {"0.29", CoinUnit::kSatoshis, 29'000'000},  // truncating gives 28,999,999
      {"0.00000546", CoinUnit::kSatoshis, 546},
      {"18446744073.709551615", CoinUnit::kFlames, 18'446'744'073'709'551'615ull},
      {"1e-99999999999", CoinUnit::kFlames, 0},
      // refused
      {"18446744073.709551616", CoinUnit::kFlames, std::nullopt},
      {"18446744073709551616", CoinUnit::kFlames, std::nullopt},  // 2^64 coins
      {"1e99999999999", CoinUnit::kFlames, std::nullopt},
      {"-1", CoinUnit::kFlames, std::nullopt},
      {"-0", CoinUnit::kFlames, std::nullopt},
      {"nan", CoinUnit::kFlames, std::nullopt},
      {"NaN", CoinUnit::kFlames, std::nullopt},
      {"inf", CoinUnit::kFlames, std::nullopt},
      {"-infinity", CoinUnit::kFlames, std::nullopt},
      {"0,5", CoinUnit::kFlames, std::nullopt},
      {"", CoinUnit::kFlames, std::nullopt},
      {"   ", CoinUnit::kFlames, std::nullopt},
      {".", CoinUnit::kFlames, std::nullopt},
      {"1e", CoinUnit::kFlames, std::nullopt},
      {"1e+", CoinUnit::kFlames, std::nullopt},
      {"0x10", CoinUnit::kFlames, std::nullopt},
      {"1 000", CoinUnit::kFlames, std::nullopt},
      {"5 ORBA", CoinUnit::kFlames, std::nullopt},
  };
  for (const auto& c : cases) {
    auto amount = parse_amount(c.text, c.unit);
    // This tests whether a value is present, not whether it is nonzero, so the rows that expect 0
    // still take the success branch.
    if (c.units) {
      // ASSERT leaves the test at once, so the next line never dereferences a refused result. The
      // streamed message is evaluated only on failure, which is why it may call error() here.
      ASSERT_TRUE(amount.ok()) << '"' << c.text << "\": " << amount.error();
      EXPECT_EQ(amount->units(), *c.units) << '"' << c.text << '"';
    } else {
      ASSERT_FALSE(amount.ok()) << '"' << c.text << "\" read as " << amount->units();
      EXPECT_FALSE(amount.error().empty());
    }
  }
}

TEST(Amount, RefusalsSayWhy) {
  // Only a fragment of each French message is matched, so the wording around it can change freely,
  // but these fragments have to stay in the text.
  EXPECT_NE(parse_amount("-1", CoinUnit::kFlames).error().find("négatif"), std::string::npos);
  EXPECT_NE(parse_amount("nan", CoinUnit::kFlames).error().find("pas un nombre"), std::string::npos);
  EXPECT_NE(parse_amount("1e30", CoinUnit::kFlames).error().find("trop grand"), std::string::npos);
}

// Doubles carry binary error, so the result has to be the nearest unit: 0.1 + 0.2 is
// 0.30000000000000004 coins and must still give 300,000,000. Negative zero counts as 0 here,
// whereas the text "-0" is refused by the parser.
TEST(Amount, FromFloatCoins) {
  const struct {
    double coins;
    CoinUnit unit;
    std::optional<std::uint64_t> units;
  } cases[] = {
      {0.29, CoinUnit::kFlames, 290'000'000},
      {0.1 + 0.2, CoinUnit::kFlames, 300'000'000},  // 0.30000000000000004
      {2143.568907046, CoinUnit::kFlames, 2'143'568'907'046},
      {1e-9, CoinUnit::kFlames, 1},
      {0.29, CoinUnit::kSatoshis, 29'000'000},
      {-0.0, CoinUnit::kFlames, 0},
      {-1.0, CoinUnit::kFlames, std::nullopt},
      {std::nan(""), CoinUnit::kFlames, std::nullopt},
      {std::numeric_limits<double>::infinity(), CoinUnit::kFlames, std::nullopt},
      {1e20, CoinUnit::kFlames, std::nullopt},
  };
  for (const auto& c : cases) {
    auto amount = amount_from_coins(c.coins, c.unit);
    if (c.units) {
      ASSERT_TRUE(amount.ok()) << c.coins;
      EXPECT_EQ(amount->units(), *c.units) << c.coins;
    } else {
      EXPECT_FALSE(amount.ok()) << c.coins;
    }
  }
}

TEST(Amount, CheckedArithmeticNeverWraps) {
  const Amount max = Amount::from_units(std::numeric_limits<std::uint64_t>::max());
  EXPECT_FALSE(max.checked_add(Amount::from_units(1)).has_value());
  // Reaching the maximum exactly is not an overflow. The line also fixes that a default-built
  // Amount is zero, since any other value would overflow here.
  EXPECT_EQ(max.checked_add(Amount())->units(), max.units());
  EXPECT_FALSE(Amount::from_units(1).checked_sub(Amount::from_units(2)).has_value());
  EXPECT_EQ(Amount::from_units(5).checked_sub(Amount::from_units(2))->units(), 3u);
  const Amount half = Amount::from_units(std::uint64_t{1} << 63);
  // 2^63 + 2^63 is 2^64, which would wrap to 0 in 64 bits; the saturating form has to stop at the
  // maximum instead.
  EXPECT_EQ(half.saturating_add(half), max);
  EXPECT_EQ(max.saturating_add(max), max);
  EXPECT_EQ(Amount::from_units(5).saturating_add(Amount::from_units(2)).units(), 7u);
}

// The plain form drops trailing zeros and the point itself when nothing follows it. The fixed form
// rounds to the requested places, or pads with zeros when more are asked for than the unit has, as
// in the row with 12 decimals.
TEST(Amount, Formatting) {
  const struct {
    std::uint64_t units;
    CoinUnit unit;
    const char* plain;
    int decimals;
    const char* fixed;
  } cases[] = {
      {290'000'000, CoinUnit::kFlames, "0.29", 4, "0.2900"},
      {50'000'000'000'001, CoinUnit::kFlames, "50000.000000001", 2, "50000.00"},
      {3'000'000'000, CoinUnit::kFlames, "3", 0, "3"},
      {0, CoinUnit::kFlames, "0", 2, "0.00"},
      {1, CoinUnit::kFlames, "0.000000001", 12, "0.000000001000"},
      {150'000, CoinUnit::kSatoshis, "0.0015", 8, "0.00150000"},
      {5, CoinUnit::kSatoshis, "0.00000005", 7, "0.0000001"},  // half rounds up
      {std::numeric_limits<std::uint64_t>::max(), CoinUnit::kFlames, "18446744073.709551615", 0, "18446744074"},
  };
  for (const auto& c : cases) {
    const Amount amount = Amount::from_units(c.units);
    EXPECT_EQ(format_amount(amount, c.unit), c.plain);
    EXPECT_EQ(format_amount_fixed(amount, c.unit, c.decimals), c.fixed);
    // The plain form must lose no digit, so parsing it has to return the same count even at 2^64 -
    // 1. The fixed form can't be checked this way: 50000.00 has already dropped the last unit of
    // its row.
    EXPECT_EQ(parse_amount(format_amount(amount, c.unit), c.unit)->units(), c.units);
  }
}

// These take bare doubles, not Amounts, so negative and non-finite values need a text too. The
// plain form never falls back to an exponent: 1e21 is spelled out with its 21 zeros.
TEST(Amount, DecimalFiguresForScreens) {
  const struct {
    double value;
    const char* plain;
  } cases[] = {
      {0.1, "0.1"},         {1e21, "1000000000000000000000"}, {1e-6, "0.000001"}, {1234.5, "1234.5"},
      {-2.5, "-2.5"},       {0.0, "0"},                       {std::nan(""), "NaN"}, {-HUGE_VAL, "-inf"},
      {0.30000000000000004, "0.30000000000000004"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_decimal_plain(c.value), c.plain);
  EXPECT_EQ(format_decimal_fixed(2.0 / 3.0, 4), "0.6667");
  // A value below the last place shown keeps all the requested zeros.
  EXPECT_EQ(format_decimal_fixed(1e-9, 8), "0.00000000");
}

TEST(Amount, SaturatingConversion) {
  EXPECT_EQ(saturating_u64(std::nan("")), 0u);
  EXPECT_EQ(saturating_u64(-5.0), 0u);
  EXPECT_EQ(saturating_u64(1e30), std::numeric_limits<std::uint64_t>::max());
  // 2^64 is the first double past the range, because 2^64 - 1 has no exact double. Converting it
  // directly to a 64-bit integer is undefined in C++, so the limit itself must already saturate.
  EXPECT_EQ(saturating_u64(18446744073709551616.0), std::numeric_limits<std::uint64_t>::max());
  // The fraction is cut off here, unlike the coin conversions above, which round to the nearest
  // unit.
  EXPECT_EQ(saturating_u64(42.9), 42u);
}

}  // namespace
}  // namespace orbanite
