#include <gtest/gtest.h>

#include <string>

#include "wallet/net/body_text.h"
#include "wallet/net/console_line.h"

namespace orbanite {
namespace {

const std::string kFffd = "\xEF\xBF\xBD";

TEST(BodyText, DecodesWithTheDeclaredCharsetAndUtf8Otherwise) {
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
  };
  for (const auto& c : cases) EXPECT_EQ(decode_body_text(c.body, c.content_type), c.text) << c.content_type;
}

TEST(BodyText, ReplacesEachMaximalMalformedSubpart) {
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
  for (const auto& c : broken) EXPECT_EQ(console_excerpt(c.input), c.output);

  const std::string long_text(1000, 'x');
  EXPECT_EQ(console_excerpt(long_text), std::string(kConsoleExcerptCodePoints, 'x') + "…");
  EXPECT_EQ(console_excerpt(std::string(kConsoleExcerptCodePoints, 'x')), std::string(kConsoleExcerptCodePoints, 'x'));
  // Cut between characters, never inside one.
  std::string accents;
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
  for (const auto& c : cases) EXPECT_EQ(http_status_text(c.status), c.text);
}

}  // namespace
}  // namespace orbanite
