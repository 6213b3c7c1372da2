/*
 * Builds payment codes from an address and a typed amount, and takes scanned codes apart again.
 * Amounts stay text inside a code: parse_typed_amount reads them as a double only to decide
 * whether they belong there, while flames_above_zero turns such a double into whole flames for
 * spending. The functions share no state and work from their arguments and the fixed texts alone.
 */
#include "app/qr/payment_uri.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "app/texts/qr_texts.h"
#include "primitives/common/utf8.h"

namespace orbanite::app {
namespace {

// Must stay at least twice kShortenKeep, or the two kept ends would overlap.
constexpr std::size_t kShortenAbove = 60;
constexpr std::size_t kShortenKeep = 25;

// The search resumes at the cut, so back-to-back copies go too. `piece` must not be empty: an
// empty one is found forever.
void remove_all(std::string& text, std::string_view piece) {
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at)) text.erase(at, piece.size());
}

std::string_view scheme_of(PaymentAsset asset) {
  return asset == PaymentAsset::kBtc ? texts::kPaymentPrefixBitcoin : texts::kPaymentPrefixOrba;
}

// Byte offsets of the code points of `text`; a byte that does not start a
// valid sequence counts as one character.
std::vector<std::size_t> character_starts(std::string_view text) {
  std::vector<std::size_t> starts;
  std::size_t i = 0;
  while (i < text.size()) {
    starts.push_back(i);
    std::uint32_t code_point = 0;
    // Stepping over a bad byte by hand keeps the loop moving; after a valid sequence the reader
    // has advanced `i` itself.
    if (!utf8_next_code_point(text, i, code_point)) ++i;
  }
  return starts;
}

// The power of ten of the first significant digit of a decimal number that
// from_chars already matched whole ("12.5e3": 4, "0.001": -3).
long decimal_magnitude(std::string_view number) {
  const auto e = number.find_first_of("eE");
  long exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view written = number.substr(e + 1);
    if (!written.empty() && written.front() == '+') written.remove_prefix(1);
    const auto [end, error] = std::from_chars(written.data(), written.data() + written.size(), exponent);
    if (error == std::errc::result_out_of_range) exponent = written.front() == '-' ? -1000000 : 1000000;
    number = number.substr(0, e);
  }
  const auto point = number.find('.');
  const std::string_view whole = number.substr(0, point);
  const auto first_whole = whole.find_first_not_of('0');
  // For "12.5e3" this is 3 + 2 - 0 - 1 = 4; leading zeros are not counted.
  if (first_whole != std::string_view::npos) return exponent + static_cast<long>(whole.size() - first_whole) - 1;
  if (point == std::string_view::npos) return exponent;
  const std::string_view fraction = number.substr(point + 1);
  const auto first_fraction = fraction.find_first_not_of('0');
  return exponent - static_cast<long>(first_fraction == std::string_view::npos ? 0 : first_fraction + 1);
}

}  // namespace

std::optional<double> parse_typed_amount(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::string_view digits = text;
  // The float syntax takes a leading '+'; from_chars does not.
  if (digits.front() == '+') {
    digits.remove_prefix(1);
    // Without this test "+-5" would pass as -5.
    if (digits.empty() || digits.front() == '-' || digits.front() == '+') return std::nullopt;
  }
  double value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Trailing text such as the comma part of "1,5" ends the match early and is refused.
  if (end != digits.data() + digits.size()) return std::nullopt;
  // Out of range: the float syntax rounds to infinity or to zero.
  if (error == std::errc::result_out_of_range) {
    // from_chars gives no value here, so the magnitude tells overflow from underflow: "1e400" has
    // 400 and becomes infinity, "-1e-400" has -400 and becomes -0.0.
    const bool negative = digits.front() == '-';
    const double sign = negative ? -1.0 : 1.0;
    return decimal_magnitude(negative ? digits.substr(1) : digits) < 0 ? sign * 0.0
                                                                       : sign * std::numeric_limits<double>::infinity();
  }
  if (error != std::errc()) return std::nullopt;
  return value;
}

Result<Amount> flames_above_zero(double typed, std::string_view refusal) {
  if (!std::isfinite(typed) || typed <= 0) return fail(std::string(refusal));
  auto flames = amount_from_coins(typed, CoinUnit::kFlames);
  if (!flames) return fail(flames.error());
  // A positive amount can still be too small to make one flame, hence the second test after the
  // conversion.
  if (flames->is_zero()) return fail(std::string(refusal));
  return *flames;
}

std::string PaymentUri::text() const {
  std::string code(scheme_of(asset));
  code += address;
  if (!amount.empty()) {
    code += texts::kAmountParameter;
    code += amount;
  }
  return code;
}

std::optional<PaymentUri::Scanned> PaymentUri::parse(std::string_view code) {
  // The asset is settled before the removal below wipes the schemes out of the text.
  const bool orba = code.starts_with(texts::kPaymentPrefixOrba);
  if (!orba && !code.starts_with(texts::kPaymentPrefixBitcoin)) return std::nullopt;
  Scanned scanned;
  scanned.asset = orba ? PaymentAsset::kOrba : PaymentAsset::kBtc;
  std::string rest(code);
  remove_all(rest, texts::kPaymentPrefixOrba);
  remove_all(rest, texts::kPaymentPrefixBitcoin);
  const auto question = rest.find('?');
  if (question == std::string::npos) {
    scanned.address = std::move(rest);
    return scanned;
  }
  scanned.has_query = true;
  scanned.address = rest.substr(0, question);
  std::string query = rest.substr(question + 1);
  if (query.starts_with(texts::kAmountKey)) {
    remove_all(query, texts::kAmountKey);
    // Whatever follows the key is kept unparsed: "amount=5&x=1" gives "5&x=1", and a bare
    // "amount=" gives an empty text, not a missing amount.
    scanned.amount = std::move(query);
  }
  return scanned;
}

PaymentAsset payment_asset_of(std::string_view code) {
  return code.size() > texts::kPaymentPrefixBitcoin.size() && code.starts_with(texts::kPaymentPrefixBitcoin) ? PaymentAsset::kBtc
                                                                                                : PaymentAsset::kOrba;
}

bool amount_goes_in_code(std::string_view typed_amount) {
  const std::optional<double> amount = parse_typed_amount(typed_amount);
  // "nan" parses, but compares false with 0 and stays out.
  return amount && *amount > 0;
}

std::string payment_code_with_amount(std::string_view receive_uri, std::string_view typed_amount) {
  std::string code(receive_uri);
  if (amount_goes_in_code(typed_amount)) {
    code += texts::kAmountParameter;
    // The typed text goes in as written, not reformatted: "+1e3" stays "+1e3".
    code += typed_amount;
  }
  return code;
}

std::string_view payment_qr_file_name(PaymentAsset asset) {
  return asset == PaymentAsset::kBtc ? texts::kPaymentFileBtc : texts::kPaymentFileOrba;
}

std::string shortened_payment_code(std::string_view code) {
  // Cutting at character starts never splits a multi-byte character. With 61 characters the tail
  // begins at starts[36], so 11 in the middle are hidden.
  const std::vector<std::size_t> starts = character_starts(code);
  if (starts.size() <= kShortenAbove) return std::string(code);
  std::string shown(code.substr(0, starts[kShortenKeep]));
  shown += texts::kReceiveCodeEllipsis;
  shown += code.substr(starts[starts.size() - kShortenKeep]);
  return shown;
}

}  // namespace orbanite::app
