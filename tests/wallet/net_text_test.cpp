/*
 * Covers the two steps that make remote text presentable. decode_body_text turns an answer's bytes
 * into UTF-8 using the charset of its content type, and utf8_lossy replaces malformed UTF-8 with
 * U+FFFD. console_excerpt then strips control characters and limits the length, while
 * http_status_text supplies the wording for a status code.
 */
#include <gtest/gtest.h>

#include <string>

#include "wallet/net/body_text.h"
#include "wallet/net/console_line.h"

namespace orbanite {
namespace {

// U+FFFD, the replacement character, in UTF-8.
const std::string kFffd = "\xEF\xBF\xBD";

TEST(BodyText, DecodesWithTheDeclaredCharsetAndUtf8Otherwise) {
  // The charset name may be quoted and in any case, and an unknown one falls back to UTF-8. Bodies
  // holding NUL bytes state their length, otherwise the literal would end at the first NUL. In the
  // UTF-16BE case, the pair D83D DE00 combines to 0x10000 + (0x3D << 10) + 0x200 = U+1F600, which
  // is four bytes in UTF-8.
  const struct {
    std::string body;
    std::string content_type;
    std::string text;
  } cases[] = {
      {"caf\xC3\xA9", "", "caf\xC3\xA9"},
      {"caf\xC3\xA9", "application/json", "caf\xC3\xA9"},
      {"caf\xE9", "text/plain; charset=ISO-8859-1", "caf\xC3\xA9"},
      {"caf\xE9", "text/plain;charset=\"latin1\"", "caf\xC3\xA9"},
      {"caf\xE9", "text/plain; format=flowed; Charset=windows-1252", "caf\xC3\xA9"},
      {"\x80", "text/plain; charset=windows-1252", "\xE2\x82\xAC"},
      {"caf\xE9", "text/plain; charset=UTF-8", "caf" + kFffd},
      {"caf\xE9", "text/plain; charset=no-such-charset", "caf" + kFffd},
      {"caf\xE9", "", "caf" + kFffd},
      {"", "text/plain; charset=ISO-8859-1", ""},
      {std::string("c\0a\0f\0\xE9\0", 8), "text/plain; charset=UTF-16LE", "caf\xC3\xA9"},
      {"\xFF\xFE" + std::string("c\0\xE9\0", 4), "text/plain; charset=UTF-16", "c\xC3\xA9"},  // with a BOM
      {std::string("\0c\xD8\x3D\xDE\x00", 6), "text/plain; charset=UTF-16BE", "c\xF0\x9F\x98\x80"},
      {std::string("\0c\xD8\x3D\0d", 6), "text/plain; charset=UTF-16BE", "c" + kFffd + "d"},  // lone surrogate
      {std::string("c\0\xE9", 3), "text/plain; charset=UTF-16LE", "c" + kFffd},               // odd byte at the end
      {"\x82\xA0", "text/plain; charset=Shift_JIS", "\xE3\x81\x82"},
      {"a\x82", "text/plain; charset=Shift_JIS", "a" + kFffd},  // lead byte cut at the end
      {"\xA4\xA2", "text/plain; charset=EUC-JP", "\xE3\x81\x82"},
      {"\xC1\xE2", "text/plain; charset=koi8-r", "\xD0\xB0\xD0\x91"},
      {"\x81", "text/plain; charset=windows-1252", "\xC2\x81"},  // ICU's round trip for the unassigned byte
  };
  for (const auto& c : cases) EXPECT_EQ(decode_body_text(c.body, c.content_type), c.text) << c.content_type;
}

// Converted piecewise: sequences that straddle the converter's internal
// buffers come out whole, and a large answer keeps every character.
TEST(BodyText, LargeAnswerInAnotherCharsetKeepsEveryCharacter) {
  std::string body;
  std::string expected;
  // Each step adds four bytes, so the body ends at exactly 24 MiB. One step in three grows to six
  // bytes in UTF-8, which makes the expected text 28 MiB.
  for (std::size_t i = 0; body.size() < (std::size_t{24} << 20); ++i) {
    body += i % 3 == 0 ? "\xE9t\xE9 " : "abc ";
    expected += i % 3 == 0 ? "\xC3\xA9t\xC3\xA9 " : "abc ";
  }
  const std::string text = decode_body_text(body, "text/plain; charset=ISO-8859-1");
  ASSERT_EQ(text.size(), expected.size());
  // Compared as a boolean so that a failure does not print megabytes of text.
  EXPECT_TRUE(text == expected);

  std::string japanese;
  std::string japanese_text;
  for (int i = 0; i < 100'000; ++i) {
    japanese += "a\x82\xA0";  // odd offsets: pairs cross every buffer boundary
    japanese_text += "a\xE3\x81\x82";
  }
  EXPECT_TRUE(decode_body_text(japanese, "text/plain; charset=Shift_JIS") == japanese_text);
}

TEST(BodyText, ReplacesEachMaximalMalformedSubpart) {
  // A subpart is the longest prefix that could still begin a valid sequence. E2 82 is such a
  // prefix and gives one replacement; after ED, A0 is already out of range, so each of the three
  // bytes is replaced separately. Literals are split before "A" and "b" because a hex escape would
  // otherwise absorb them as digits.
  const struct {
    std::string input;
    std::string output;
  } cases[] = {
      {"plain ascii", "plain ascii"},
      {"\xE2\x82\xAC ok \xF0\x9F\x98\x80", "\xE2\x82\xAC ok \xF0\x9F\x98\x80"},
      {"\xE2\x82" "A", kFffd + "A"},          // truncated three-byte sequence: one replacement
      {"\xC0\x80", kFffd + kFffd},            // overlong: never a valid lead
      {"\xED\xA0\x80", kFffd + kFffd + kFffd},  // surrogate
      {"\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},  // beyond U+10FFFF
      {"a\xFF" "b", "a" + kFffd + "b"},
      {"\xF0\x9F\x98", kFffd},                // cut at the end
  };
  for (const auto& c : cases) EXPECT_EQ(utf8_lossy(c.input), c.output);
}

TEST(ConsoleLine, StripsControlsAndShortensRemoteText) {
  // Only the escape byte itself goes; the rest of the sequence, such as "[31m", stays as harmless
  // visible text. Line breaks and tabs vanish without leaving a space.
  EXPECT_EQ(console_excerpt("\x1b[31mrouge\x1b[0m\r\nsuite\tfin\x07"), "[31mrouge[0msuitefin");
  EXPECT_EQ(console_excerpt("a\xC2\x9B" "b"), "ab");                  // C1 control
  EXPECT_EQ(console_excerpt("abc\xE2\x80\xAE" "def"), "abcdef");      // right-to-left override
  EXPECT_EQ(console_excerpt("déjà vu"), "déjà vu");
  // Broken sequences neither swallow an escape nor pass raw bytes through.
  const struct {
    std::string input;
    std::string output;
  } broken[] = {
      {"a\xE0\x1b[2Jb", "a[2Jb"},
      {"a\xC3\x07" "b", "ab"},
      {"a\xF0\x9F\x1b]0;t\x07" "b", "a]0;tb"},
      {"a\xFF\x80\xBF" "b", "ab"},
      {"fin\xE2\x82", "fin"},
  };
  // Unlike utf8_lossy, broken bytes are dropped without a replacement character. In the first case
  // E0 expects a continuation byte, but the ESC after it is still examined and removed on its own,
  // leaving "[2J".
  for (const auto& c : broken) EXPECT_EQ(console_excerpt(c.input), c.output);

  const std::string long_text(1000, 'x');
  // The ellipsis comes on top of the limit, and a text of exactly the limit gets none.
  EXPECT_EQ(console_excerpt(long_text), std::string(kConsoleExcerptCodePoints, 'x') + "…");
  EXPECT_EQ(console_excerpt(std::string(kConsoleExcerptCodePoints, 'x')), std::string(kConsoleExcerptCodePoints, 'x'));
  // Cut between characters, never inside one.
  std::string accents;
  // Each é is two bytes, so a limit of 3 keeps six bytes: the limit counts code points.
  for (int i = 0; i < 10; ++i) accents += "é";
  EXPECT_EQ(console_excerpt(accents, 3), "ééé…");
}

TEST(ConsoleLine, StatusCarriesItsStandardPhrase) {
  const struct {
    long status;
    std::string text;
  } cases[] = {
      {400, "400 Bad Request"}, {404, "404 Not Found"}, {409, "409 Conflict"},
      {500, "500 Internal Server Error"}, {503, "503 Service Unavailable"}, {302, "302 Found"},
      {429, "429 Too Many Requests"}, {599, "599"},
  };
  // A code without a standard phrase, such as 599, gives the bare number with no trailing space.
  for (const auto& c : cases) EXPECT_EQ(http_status_text(c.status), c.text);
}

}  // namespace
}  // namespace orbanite
