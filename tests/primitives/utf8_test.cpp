/*
 * Feeds raw byte strings to the UTF-8 validator and the code point reader. The validator judges a
 * whole text; the reader takes one code point at a caller-held index and moves that index only on
 * success.
 */
#include "primitives/common/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace orbanite {
namespace {

TEST(Utf8, AcceptsWellFormedTextOnly) {
  struct Case {
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"Zadeduvovi é 🔒", true},
      {"\x7f", true},
      {"\xf4\x8f\xbf\xbf", true},      // U+10FFFF
      {"\xc0\xaf", false},             // overlong "/"
      {"\xe0\x80\xaf", false},         // overlong "/"
      {"\xed\xa0\x80", false},         // surrogate U+D800
      {"\xf4\x90\x80\x80", false},     // above U+10FFFF
      {"\xc3", false},                 // truncated
      {"\xe2\x82", false},             // truncated
      {"\x80", false},                 // lone continuation
      {"\xf8\x88\x80\x80\x80", false}, // five-byte form
      {"a\xc3(b", false},              // bad continuation
  };
  for (const Case& c : cases) EXPECT_EQ(is_valid_utf8(c.text), c.valid) << testing::PrintToString(c.text);
}

TEST(Utf8, StepsOverOneCodePointAndStaysPutOnABadOne) {
  const std::string text = "é\xc3";
  std::size_t i = 0;
  std::uint32_t code_point = 0;
  // The letter is the two bytes C3 A9: 0x03 << 6 | 0x29 gives 0xE9, and the index goes from 0 to
  // 2.
  ASSERT_TRUE(utf8_next_code_point(text, i, code_point));
  EXPECT_EQ(code_point, 0xE9u);
  EXPECT_EQ(i, 2u);
  // A refusal leaves index and code point untouched, so a caller's loop must stop or skip by
  // itself.
  EXPECT_FALSE(utf8_next_code_point(text, i, code_point));
  EXPECT_EQ(i, 2u);
  EXPECT_EQ(code_point, 0xE9u);
}

}  // namespace
}  // namespace orbanite
