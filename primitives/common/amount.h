// Money as an integer count of the smallest unit: flames for ORBA
// (1 ORBA = 10^9 flames) and satoshis for BTC (1 BTC = 10^8 satoshis).
//
// Amounts enter as the decimal text the user typed (or a decimal number a
// record or a screen holds) and are converted once, to the nearest unit, by
// exact decimal arithmetic: 0.29 ORBA is 290,000,000 flames, never the
// 289,999,999 that truncating the float product gives. Arithmetic on amounts
// is checked; nothing wraps.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "primitives/common/result.h"

namespace orbanite {

// How many decimals one whole coin has in its smallest unit.
enum class CoinUnit : std::uint8_t {
  kFlames = 9,    // ORBA
  kSatoshis = 8,  // BTC
};

class Amount {
 public:
  constexpr Amount() = default;
  static constexpr Amount from_units(std::uint64_t units) { return Amount(units); }

  constexpr std::uint64_t units() const { return units_; }
  constexpr bool is_zero() const { return units_ == 0; }

  // nullopt when the result does not fit in 64 bits (or would be negative).
  std::optional<Amount> checked_add(Amount other) const;
  std::optional<Amount> checked_sub(Amount other) const;
  // The sum, or 2^64 - 1 units when it does not fit: for totals of amounts
  // read from outside, which must not wrap to a small figure.
  Amount saturating_add(Amount other) const;

  constexpr auto operator<=>(const Amount&) const = default;

 private:
  constexpr explicit Amount(std::uint64_t units) : units_(units) {}
  std::uint64_t units_ = 0;
};

// The typed decimal text of a whole-coin amount ("0.29", " 12 ", "1e3",
// "+5", ".5") to the nearest unit, half away from zero. The text is read the
// same in every locale: the separator is '.', never ','. Refused, each with
// its own French text: an empty text, a negative amount, a text that is not a
// number (NaN, infinity, "0,5", stray characters), and an amount beyond
// 2^64 - 1 units. Zero is a valid amount: callers that need more refuse it.
Result<Amount> parse_amount(std::string_view text, CoinUnit unit);

// A decimal number of whole coins (a float a screen or a record holds) to the
// nearest unit: the number's shortest round-trip decimal text is converted
// exactly, so 0.29 gives 290,000,000 flames. Same refusals as parse_amount.
Result<Amount> amount_from_coins(double coins, CoinUnit unit);

// The amount in whole coins as a float, for prices and displayed figures.
double amount_to_coins(Amount amount, CoinUnit unit);

// Exact decimal text of whole coins, trailing zeros of the fraction dropped
// ("0.29", "50000.000000001", "3"). Never an exponent.
std::string format_amount(Amount amount, CoinUnit unit);
// Exact decimal text with exactly `decimals` digits after the point, rounded
// to nearest, half away from zero ("0.00150000" for 150,000 satoshis at 8).
std::string format_amount_fixed(Amount amount, CoinUnit unit, int decimals);

// A float's shortest text that reads back to the same float, never with an
// exponent ("0.1", "1000000", "0.000001"); "NaN", "inf" and "-inf" for the
// three non-finite values. The plain form the screens use for decimal
// figures.
std::string format_decimal_plain(double value);
// A float with exactly `decimals` digits after the point ("%.{decimals}f" in
// the "C" locale).
std::string format_decimal_fixed(double value, int decimals);

// A float converted to an integer with explicit saturation: NaN and values
// below 0 give 0, values at or beyond 2^64 give 2^64 - 1, others truncate.
// A plain cast of NaN or of an out-of-range value is undefined behaviour.
std::uint64_t saturating_u64(double value);

}  // namespace orbanite
