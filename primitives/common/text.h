// Small text helpers shared by the parsers of plain texts (index files,
// result texts).
#pragma once

#include <string_view>

namespace orbanite {

// The ASCII white space of C's isspace in the "C" locale.
inline constexpr std::string_view kAsciiWhiteSpace = " \t\n\r\f\v";

// `text` without leading and trailing ASCII white space.
inline std::string_view trim_ascii_whitespace(std::string_view text) {
  const auto first = text.find_first_not_of(kAsciiWhiteSpace);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kAsciiWhiteSpace);
  return text.substr(first, last - first + 1);
}

}  // namespace orbanite
