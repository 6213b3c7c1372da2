/*
 * Runs the decimal parser and the two trimmers over literal inputs and compares whole results, so
 * each row fixes one rule of these helpers. Parsing is all or nothing: a number comes back only
 * when the entire text is ASCII digits and the value stays within the caller's limit.
 */
#include "primitives/common/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace orbanite {
namespace {

TEST(DecimalText, ParsesBareDigitsUpToTheLimit) {
  // One above this limit is 2^64, which would wrap to 0 in 64 bits, so the parser has to notice
  // the overflow before it compares.
  constexpr std::uint64_t kU64Max = UINT64_MAX;
  const struct {
    std::string_view digits;
    std::uint64_t max;
    // An empty optional means refusal and stays distinct from a parsed 0.
    std::optional<std::uint64_t> value;
  } cases[] = {
      {"0", 0, 0},
      {"5", 0, std::nullopt},  // a digit above a limit below ten
      {"007", 9, 7},
      {"65535", 65535, 65535},
      {"65536", 65535, std::nullopt},
      {"4294967295", UINT32_MAX, UINT32_MAX},
      {"4294967296", UINT32_MAX, std::nullopt},
      {"18446744073709551615", kU64Max, kU64Max},
      {"18446744073709551616", kU64Max, std::nullopt},
      {"99999999999999999999", kU64Max, std::nullopt},
      {"", kU64Max, std::nullopt},
      {"+1", kU64Max, std::nullopt},
      {"-1", kU64Max, std::nullopt},
      {" 1", kU64Max, std::nullopt},
      {"1 ", kU64Max, std::nullopt},
      {"1e3", kU64Max, std::nullopt},
      {"\xd9\xa3", kU64Max, std::nullopt},  // ARABIC-INDIC DIGIT THREE
  };
  for (const auto& c : cases) EXPECT_EQ(parse_decimal(c.digits, c.max), c.value) << "'" << c.digits << "'";
}

TEST(TrimText, RemovesOnlyTheGivenCharactersAtBothEnds) {
  EXPECT_EQ(trim_ascii_whitespace(" \t\n\r\f\v7 8\v"), "7 8");
  EXPECT_EQ(trim_ascii_whitespace(" \t "), "");
  EXPECT_EQ(trim_ascii_whitespace("\xc2\xa0x"), "\xc2\xa0x");  // no-break space is not ASCII
  EXPECT_EQ(trim_characters(" \tcharset=utf-8\t ", " \t"), "charset=utf-8");
  EXPECT_EQ(trim_characters("\ncharset\n", " \t"), "\ncharset\n");
}

}  // namespace
}  // namespace orbanite
