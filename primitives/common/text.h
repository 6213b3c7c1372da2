// Small text helpers shared by the parsers of plain texts (index files,
// result texts, typed amounts, hosts, hex and JSON), all ASCII and
// independent of the locale.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace orbanite {

// The ASCII white space of C's isspace in the "C" locale.
inline constexpr std::string_view kAsciiWhiteSpace = " \t\n\r\f\v";

constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// The value of a hex digit in either case, -1 for any other character.
constexpr int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// `text` without the leading and trailing characters found in `set`.
constexpr std::string_view trim_characters(std::string_view text, std::string_view set) {
  const auto first = text.find_first_not_of(set);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(set);
  return text.substr(first, last - first + 1);
}

// `text` without leading and trailing ASCII white space.
constexpr std::string_view trim_ascii_whitespace(std::string_view text) {
  return trim_characters(text, kAsciiWhiteSpace);
}

// A run of ASCII digits as an unsigned number no greater than `max`;
// nullopt when `digits` is empty, holds anything else (a sign, a space) or
// goes beyond `max`.
constexpr std::optional<std::uint64_t> parse_decimal(std::string_view digits, std::uint64_t max) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (!is_ascii_digit(c)) return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (digit > max || value > (max - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace orbanite
