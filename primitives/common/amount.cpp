/*
 * Converts between typed decimal text, doubles and integer unit counts. parse_amount works on a
 * digit string and a power of ten, never on a float, and amount_from_coins reaches it by first
 * printing the double as text, so both entries round and refuse alike. In the other direction the
 * amount formatters share write_scaled, which places the point in an integer's digits. The double
 * formatters and saturating_u64 stand apart from Amount and deal with non-finite values before
 * converting.
 */
#include "primitives/common/amount.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "primitives/common/text.h"

namespace orbanite {
namespace {

constexpr std::string_view kEmptyAmount = "❌ Montant manquant.";
constexpr std::string_view kNegativeAmount = "❌ Montant négatif : un montant est positif ou nul.";
constexpr std::string_view kNotANumber = "❌ Montant invalide : ce n'est pas un nombre (séparateur décimal : le point).";
constexpr std::string_view kTooLarge = "❌ Montant trop grand.";

// The enumerators' values are the decimal counts themselves, so the cast is the whole lookup.
constexpr int decimals_of(CoinUnit unit) { return static_cast<int>(unit); }

// Fits 64 bits up to an exponent of 19; the callers here pass at most 9.
constexpr std::uint64_t power_of_ten(int exponent) {
  std::uint64_t value = 1;
  for (int i = 0; i < exponent; ++i) value *= 10;
  return value;
}

// Only `text` is folded, so `lower` must already be in lower case. The folding covers ASCII alone
// and ignores the locale.
bool equals_ignoring_case(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

// Exponents beyond this only ever give zero or an overflow.
constexpr long kExponentClamp = 100000;

}  // namespace

std::optional<Amount> Amount::checked_add(Amount other) const {
  std::uint64_t sum = 0;
  if (__builtin_add_overflow(units_, other.units_, &sum)) return std::nullopt;
  return Amount(sum);
}

Amount Amount::saturating_add(Amount other) const {
  return checked_add(other).value_or(Amount(std::numeric_limits<std::uint64_t>::max()));
}

// Compared before subtracting, since an unsigned difference would wrap. Equal amounts give zero,
// not nullopt.
std::optional<Amount> Amount::checked_sub(Amount other) const {
  if (other.units_ > units_) return std::nullopt;
  return Amount(units_ - other.units_);
}

// Reads sign, digits, fraction and exponent in one pass, then scales. "0.29" in flames leaves
// digits "29" and exponent -2; the shift is -2 + 9 = 7, so the result is 29 x 10^7 = 290,000,000.
Result<Amount> parse_amount(std::string_view text, CoinUnit unit) {
  text = trim_ascii_whitespace(text);
  if (text.empty()) return fail(std::string(kEmptyAmount));
  bool negative = false;
  if (text.front() == '+' || text.front() == '-') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  for (std::string_view word : {"nan", "inf", "infinity"}) {
    if (equals_ignoring_case(text, word)) return fail(std::string(kNotANumber));
  }

  // The significant digits (leading zeros dropped) and the power of ten of
  // the last one: value = digits x 10^exponent.
  std::string digits;
  long exponent = 0;
  std::size_t at = 0;
  // Needed beside `digits`, which stays empty for "0" and "0.0" as well: this tells a written zero
  // from a lone ".".
  bool any_digit = false;
  for (; at < text.size() && is_ascii_digit(text[at]); ++at) {
    any_digit = true;
    if (!digits.empty() || text[at] != '0') digits.push_back(text[at]);
  }
  if (at < text.size() && text[at] == '.') {
    for (++at; at < text.size() && is_ascii_digit(text[at]); ++at) {
      any_digit = true;
      if (!digits.empty() || text[at] != '0') digits.push_back(text[at]);
      // Counts dropped zeros too: "0.05" keeps only the digit 5, but its exponent is -2.
      --exponent;
    }
  }
  if (!any_digit) return fail(std::string(kNotANumber));
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    bool exponent_negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) exponent_negative = text[at++] == '-';
    if (at == text.size() || !is_ascii_digit(text[at])) return fail(std::string(kNotANumber));
    long written = 0;
    for (; at < text.size() && is_ascii_digit(text[at]); ++at) {
      // Past the clamp the value stops growing (it is at most 999,999), while the remaining digits
      // are still consumed so that the end-of-text test below holds.
      if (written < kExponentClamp) written = written * 10 + (text[at] - '0');
    }
    exponent += exponent_negative ? -written : written;
  }
  // Comes before the sign is judged, so "-5x" is reported as not a number rather than as negative.
  if (at != text.size()) return fail(std::string(kNotANumber));
  if (negative) return fail(std::string(kNegativeAmount));  // "-0" too: never a typed amount
  // All digits were zeros. Returning before the shift lets "0e50" be zero instead of too large.
  if (digits.empty()) return Amount::from_units(0);

  // Shift into units; keep the integer digits and round on the first one cut.
  const long shift = exponent + decimals_of(unit);
  std::string_view whole = digits;
  bool round_up = false;
  if (shift < 0) {
    const long cut = -shift;
    // Below a tenth of a unit. When `cut` equals the digit count, nothing is kept and the first
    // digit alone decides: 0.0000000005 ORBA rounds up to one flame.
    if (cut > static_cast<long>(digits.size())) return Amount::from_units(0);
    const std::size_t kept = digits.size() - static_cast<std::size_t>(cut);
    round_up = digits[kept] >= '5';
    whole = std::string_view(digits).substr(0, kept);
  } else if (shift + static_cast<long>(digits.size()) > 20) {
    // With no digits cut, the sum is the length of the result. 2^64 - 1 has 20 digits, so a longer
    // one cannot fit; the bound also holds the multiplying loop below to 19 turns.
    return fail(std::string(kTooLarge));
  }
  unsigned __int128 value = 0;
  for (char c : whole) value = value * 10 + static_cast<unsigned>(c - '0');
  for (long i = 0; i < shift; ++i) value *= 10;
  if (round_up) ++value;
  // Tested after rounding, which can itself cross the limit: 18446744073.7095516155 ORBA is cut to
  // 2^64 - 1 and rounds up to 2^64.
  if (value > std::numeric_limits<std::uint64_t>::max()) return fail(std::string(kTooLarge));
  return Amount::from_units(static_cast<std::uint64_t>(value));
}

Result<Amount> amount_from_coins(double coins, CoinUnit unit) {
  // Ahead of the sign test, so that minus infinity is refused as not a number.
  if (!std::isfinite(coins)) return fail(std::string(kNotANumber));
  if (coins == 0) return Amount::from_units(0);  // -0.0 included
  if (coins < 0) return fail(std::string(kNegativeAmount));
  std::array<char, 64> buffer{};
  // The shortest form may carry an exponent, such as "1e-09", which parse_amount reads. It takes
  // far fewer than 64 characters for a double.
  const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), coins);
  return parse_amount(std::string_view(buffer.data(), written.ptr - buffer.data()), unit);
}

// Beyond 2^53 units a double can no longer hold each count, so the last digits may change;
// format_amount keeps them.
double amount_to_coins(Amount amount, CoinUnit unit) {
  return static_cast<double>(amount.units()) / static_cast<double>(power_of_ten(decimals_of(unit)));
}

namespace {

// `value` as digits with `decimals` of them after the point.
std::string write_scaled(unsigned __int128 value, int decimals, bool trim_zeros) {
  std::string digits;
  // Tested at the end so that zero still yields one digit.
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  } while (value != 0);
  if (decimals == 0) return digits;
  // Pads until one digit stands before the point: 5 with nine decimals becomes "0000000005", then
  // "0.000000005".
  if (static_cast<int>(digits.size()) <= decimals) digits.insert(0, decimals - digits.size() + 1, '0');
  std::string whole = digits.substr(0, digits.size() - decimals);
  std::string fraction = digits.substr(digits.size() - decimals);
  if (trim_zeros) {
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  }
  return fraction.empty() ? whole : whole + "." + fraction;
}

}  // namespace

std::string format_amount(Amount amount, CoinUnit unit) {
  return write_scaled(amount.units(), decimals_of(unit), true);
}

std::string format_amount_fixed(Amount amount, CoinUnit unit, int decimals) {
  if (decimals < 0) decimals = 0;
  const int unit_decimals = decimals_of(unit);
  unsigned __int128 value = amount.units();
  if (decimals >= unit_decimals) {
    for (int i = unit_decimals; i < decimals; ++i) value *= 10;
  } else {
    // Drops the decimals not asked for: 1,500,000,000 flames at 0 decimals leave 1 and a rest of
    // 500,000,000, which is half the divisor, so the text is "2".
    const std::uint64_t divisor = power_of_ten(unit_decimals - decimals);
    const std::uint64_t rest = static_cast<std::uint64_t>(value % divisor);
    value /= divisor;
    if (rest >= divisor - rest) ++value;  // rest >= divisor / 2, without overflow
  }
  return write_scaled(value, decimals, false);
}

namespace {

std::string non_finite_text(double value) {
  // Must come first: NaN fails every comparison and would come out as "inf".
  if (std::isnan(value)) return "NaN";
  return value < 0 ? "-inf" : "inf";
}

}  // namespace

std::string format_decimal_plain(double value) {
  if (!std::isfinite(value)) return non_finite_text(value);
  // Shortest round-trip digits in fixed notation: at most 309 integer digits
  // and 324 fraction digits for a double.
  std::array<char, 700> buffer{};
  // The format is named because to_chars would otherwise choose the exponent form whenever it is
  // shorter.
  const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
  return std::string(buffer.data(), written.ptr);
}

std::string format_decimal_fixed(double value, int decimals) {
  if (!std::isfinite(value)) return non_finite_text(value);
  if (decimals < 0) decimals = 0;
  // Keeps the longest text within the buffer: a sign, 309 integer digits, the point and 340
  // decimals make 651 characters.
  if (decimals > 340) decimals = 340;
  std::array<char, 700> buffer{};
  const auto written =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
  return std::string(buffer.data(), written.ptr);
}

std::uint64_t saturating_u64(double value) {
  if (!(value > 0)) return 0;  // NaN too
  // The literal is 2^64, which a double holds exactly; 2^64 - 1 is not representable and would
  // round to it.
  if (value >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(value);
}

}  // namespace orbanite
