// The JSON text reader and the list readers over whole texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "primitives/json/json.h"

namespace {

using orbanite::json::Kind;
using orbanite::json::parse;
using orbanite::json::to_text;
using orbanite::json::Value;

// Reduces a parse to one string, so a single comparison covers both the outcome and the message.
// No error text is just "ok".
std::string error_of(std::string_view text) {
  auto value = parse(text);
  return value.ok() ? "ok" : value.error();
}

// Lines count from 1 and columns count bytes within the line. An unexpected byte is reported at
// its own column, as the 2 in "[1 2]" at column 4, while an early end reports the last byte read,
// so the empty text gives column 0. A number out of range points at its first character, and
// malformed UTF-8 at the start of the bad sequence.
TEST(JsonReader, SyntaxErrorsNameTheirPosition) {
  struct Case {
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"[1,2", "EOF while parsing a list at line 1 column 4"},
      {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"[,1]", "expected value at line 1 column 2"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"[1] x", "trailing characters at line 1 column 5"},
      {"{} {}", "trailing characters at line 1 column 4"},
      {"\n\n  x", "expected value at line 3 column 3"},
      {"[1,\n 2,\n x]", "expected value at line 3 column 2"},
      // Whitespace is space, tab, line feed and carriage return only.
      {"\f1", "expected value at line 1 column 1"},
      {"[1,\v2]", "expected value at line 1 column 4"},
      {"01", "invalid number at line 1 column 2"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"--1", "invalid number at line 1 column 2"},
      {"+1", "expected value at line 1 column 1"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.e5", "invalid number at line 1 column 3"},
      {"1e", "EOF while parsing a value at line 1 column 2"},
      {"1e+x", "invalid number at line 1 column 4"},
      {".5", "expected value at line 1 column 1"},
      {"1e400", "number out of range at line 1 column 1"},
      {"-1e400", "number out of range at line 1 column 1"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"nulx", "expected ident at line 1 column 4"},
      {"True", "expected value at line 1 column 1"},
      {std::string("\"a\x01\""), "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"\\x\"", "invalid escape at line 1 column 3"},
      {"\"\\u12g4\"", "invalid escape at line 1 column 6"},
      {"\"\\ud800\"", "lone leading surrogate in hex escape at line 1 column 8"},
      {"\"\\ud800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"\\udc00\"", "lone trailing surrogate in hex escape at line 1 column 7"},
      {"\"\xff\"", "invalid unicode code point at line 1 column 2"},
      {"\"\xc3\"", "invalid unicode code point at line 1 column 2"},
      {"\"\xc0\xaf\"", "invalid unicode code point at line 1 column 2"},        // overlong
      {"\"\xed\xa0\x80\"", "invalid unicode code point at line 1 column 2"},    // surrogate
      {"\"\xf4\x90\x80\x80\"", "invalid unicode code point at line 1 column 2"},  // beyond U+10FFFF
  };
  // The whole message is compared, so changing its wording or its column rule breaks this test.
  for (const Case& c : cases) EXPECT_EQ(error_of(c.text), c.error) << c.text;
}

TEST(JsonReader, EveryTruncationIsAnError) {
  const std::string text =
      R"({"a":[1,-2,3.5e-7,true,false,null,"t\u00e9\n\ud83d\ude00",{"b":[]}],"c":"0123456789abcdef0123456789"})";
  ASSERT_EQ(error_of(text), "ok");
  for (std::size_t size = 0; size < text.size(); ++size) {
    // Each prefix is a view into the full text, so the missing bytes still lie in memory just
    // after it. The reader has to stop at the view's size and not at a terminator.
    std::string error = error_of(std::string_view(text).substr(0, size));
    EXPECT_NE(error, "ok") << size;
    EXPECT_NE(error.find(" at line 1 column "), std::string::npos) << error;
  }
}

TEST(JsonReader, LargeTextsAndLists) {
  std::string big(20'000'000, 'a');
  big[12'345'678] = '\n';
  // The line feed at offset 12,345,678 is written as the two characters \n, since a raw one would
  // be refused as a control character. The decoded text must have it back as a single byte.
  auto value = parse("[\"" + big.substr(0, 12'345'678) + "\\n" + big.substr(12'345'679) + "\"]");
  ASSERT_TRUE(value.ok()) << value.error();
  EXPECT_EQ((*value)[0].text(), big);
  std::string numbers = "[";
  for (int i = 0; i < 1'000'000; ++i) numbers += "18446744073709551615,";
  // The last comma becomes the closing bracket; left in place it would be a trailing comma error.
  numbers.back() = ']';
  auto list = orbanite::json::read_u64_list(numbers);
  ASSERT_TRUE(list.ok());
  EXPECT_EQ(list->size(), 1'000'000u);
  // The same list through generic values must come back digit for digit, which a detour through
  // double could not do for 2^64 - 1.
  EXPECT_EQ(to_text(*parse(numbers)), numbers);
}

TEST(JsonReader, NestingLimitIs128) {
  // Brackets that open and close 128 levels pass; the 129th opening is the one refused, at its own
  // column.
  std::string allowed = std::string(128, '[') + std::string(128, ']');
  EXPECT_EQ(error_of(allowed), "ok");
  std::string deeper = std::string(129, '[') + std::string(129, ']');
  EXPECT_EQ(error_of(deeper), "recursion limit exceeded at line 1 column 129");
  std::string objects;
  // Each level is five bytes long, so the 129th brace stands at column 128 * 5 + 1 = 641. Objects
  // count towards the limit just as arrays do.
  for (int i = 0; i < 129; ++i) objects += "{\"a\":";
  EXPECT_EQ(error_of(objects), "recursion limit exceeded at line 1 column 641");
  // Far deeper input, unterminated: an error, not a crash.
  EXPECT_EQ(error_of(std::string(1'000'000, '[')), "recursion limit exceeded at line 1 column 129");
}

// An integer literal is Unsigned if it fits 64 bits, Signed if it is negative and fits, and Double
// beyond that. A fraction or exponent makes it Double even when the value is whole, so 1e2 is
// written as 100.0 and keeps its kind when read again. "-0" is Double because an integer cannot
// hold the sign of zero.
TEST(JsonReader, NumbersKeepTheirKind) {
  struct Case {
    const char* text;
    Kind kind;
    const char* written;
  };
  const Case cases[] = {
      {"0", Kind::Unsigned, "0"},
      {"18446744073709551615", Kind::Unsigned, "18446744073709551615"},
      {"18446744073709551616", Kind::Double, "1.8446744073709552e+19"},
      {"-1", Kind::Signed, "-1"},
      {"-9223372036854775808", Kind::Signed, "-9223372036854775808"},
      {"-9223372036854775809", Kind::Double, "-9.223372036854776e+18"},
      {"-0", Kind::Double, "-0.0"},
      {"1.0", Kind::Double, "1.0"},
      {"1e2", Kind::Double, "100.0"},
      {"1E+2", Kind::Double, "100.0"},
      {"0.1", Kind::Double, "0.1"},
      {"2.5e-3", Kind::Double, "0.0025"},
      {"1e-400", Kind::Double, "0.0"},
      {"-1e-400", Kind::Double, "-0.0"},
      {"0.0000000001e-300", Kind::Double, "1e-310"},
      {"123456789012345678901234567890", Kind::Double, "1.2345678901234568e+29"},
      {"4.9e-324", Kind::Double, "5e-324"},
  };
  for (const Case& c : cases) {
    auto value = parse(c.text);
    ASSERT_TRUE(value.ok()) << c.text << ": " << value.error();
    EXPECT_EQ(value->kind(), c.kind) << c.text;
    EXPECT_EQ(to_text(*value), c.written) << c.text;
  }
  // Long literals beyond the double range: too small reads as zero, too large fails.
  EXPECT_EQ(to_text(*parse("1" + std::string(150000, '0') + "e-300000")), "0.0");
  // This is 1e-401, too small for a double although the literal has no exponent.
  EXPECT_EQ(to_text(*parse("0." + std::string(400, '0') + "1")), "0.0");
  // A 401-digit integer overflows even the double it would fall back to.
  EXPECT_EQ(error_of("1" + std::string(400, '0')), "number out of range at line 1 column 1");
  // The exponent itself has more digits than a 64-bit integer can hold; it must still count as
  // huge and not wrap to a small number.
  EXPECT_EQ(error_of("0.001e99999999999999999999"), "number out of range at line 1 column 1");
  // "1e-330" is below the smallest double and reads as zero.
  auto tiny = parse("1e-330");
  ASSERT_TRUE(tiny.ok());
  EXPECT_EQ(to_text(*tiny), "0.0");
}

TEST(JsonReader, IntegersOfEveryLengthAreExact) {
  // A fixed seed makes the sequence the same on each run, so a failure can be repeated. The
  // multiplication below wraps modulo 2^64, which is defined for unsigned types.
  std::uint64_t state = 0x1234567;
  std::string text = "[";
  std::vector<std::uint64_t> expected;
  for (int digits = 1; digits <= 20; ++digits) {
    for (int i = 0; i < 50; ++i) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      std::uint64_t number = state;
      // The remainder by 10^digits keeps at most that many digits. For 20 digits the state is used
      // whole, because 10^20 does not fit in 64 bits.
      if (digits < 20) {
        std::uint64_t limit = 1;
        for (int d = 0; d < digits; ++d) limit *= 10;
        number %= limit;
      }
      expected.push_back(number);
      // Every third number has a space before its comma, so both the direct step from number to
      // comma and the one over whitespace are used.
      text += std::to_string(number) + (i % 3 == 0 ? " ," : ",");
    }
  }
  text += "0,9999999999999999999,18446744073709551615,12345678]";
  // These must stand in the same order as in the text above, because the comparison goes by index.
  expected.insert(expected.end(), {0, 9999999999999999999ull, 18446744073709551615ull, 12345678});
  auto value = parse(text);
  ASSERT_TRUE(value.ok()) << value.error();
  ASSERT_EQ(value->size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ((*value)[i].get_u64(), expected[i]) << i;
    // Halving brings even 2^64 - 1 down to 2^63 - 1, so the negated number fits a signed 64-bit
    // integer.
    auto negative = parse("-" + std::to_string(expected[i] >> 1));
    ASSERT_TRUE(negative.ok());
    // Zero is left out because "-0" reads as a Double, not as a signed integer.
    if (expected[i] >> 1 != 0) {
      EXPECT_EQ(negative->get_i64(), -static_cast<std::int64_t>(expected[i] >> 1));
    }
  }
}

// Plain integers far from the end of the text are read by their length; near
// the end, and for every other number, digit by digit. Both ways give the
// same value, kind and error for the same number.
TEST(JsonReader, NumbersReadAlikeFarFromAndNearTheEnd) {
  // The replace call swaps all 64 zeros for 32 ones and 32 twos. The result is a comma and a
  // 64-digit integer, which reads as a double of about 1.1e63, so the padding itself causes no
  // error.
  const std::string padding = "," + std::string(64, '0').replace(0, 64, std::string(32, '1') + std::string(32, '2'));
  const char* numbers[] = {
      "0", "7", "-7", "-0", "12345678", "123456789", "1234567812345678", "12345678123456789",
      "9999999999999999999", "10000000000000000000", "18446744073709551615", "18446744073709551616",
      "99999999999999999999", "100000000000000000000", "-9223372036854775808", "-9223372036854775809",
      "-18446744073709551615", "1.5", "12345678901234567890.5", "1e5", "1E5", "123e-2", "-0.0",
      "01", "-01", "00", "-", "-a", "1.", "1e", "12345678901234567890123456789012345",
  };
  for (const char* number : numbers) {
    auto near_end = parse(std::string("[") + number + ",1]");
    auto far = parse(std::string("[") + number + padding + "]");
    ASSERT_EQ(far.ok(), near_end.ok()) << number;
    if (near_end.ok()) {
      EXPECT_EQ((*far)[0], (*near_end)[0]) << number;  // kind included
      // C++ compares 0.0 and -0.0 as equal, while their written forms differ.
      EXPECT_EQ(to_text((*far)[0]), to_text((*near_end)[0])) << number;
    } else {
      // The number starts at column 2 in both texts, so even the position in the message must
      // match.
      EXPECT_EQ(far.error(), near_end.error()) << number;
    }
  }
}

// Runs of numbers in an array are read on from comma to comma; whatever
// breaks the run reads, or fails, as it does near the end of the text.
TEST(JsonReader, NumberRunsReadAlikeFarFromAndNearTheEnd) {
  const char* prefixes[] = {
      "[1,2,3",          "[1,2,01",        "[1,2,-3",       "[1,2,3.5",     "[1,2,3e5",
      "[1,2,3 ,4",       "[1,2,,3",        "[1,2,3,]",      "[1, 2,3",      "[0,00",
      "[1,2,18446744073709551616", "[5,-0,6", "[1,2,3]", "[[1,2],[3,4,5]", "[1,2,\"x\",3",
      "[1,2,9999999999999999999,10000000000000000000,18446744073709551615,7",
  };
  // The long string puts more than 100 bytes after the run without adding another number to it.
  const std::string far_tail = ",\"" + std::string(100, 'x') + "\"]";
  for (const char* prefix : prefixes) {
    auto near_end = parse(std::string(prefix) + ",0]");
    auto far = parse(std::string(prefix) + far_tail);
    ASSERT_EQ(far.ok(), near_end.ok()) << prefix;
    if (!near_end.ok()) {
      // Some prefixes are broken or already closed: "[1,2,3]" followed by either tail gives
      // trailing characters at the same column.
      EXPECT_EQ(far.error(), near_end.error()) << prefix;
      continue;
    }
    ASSERT_EQ(far->size(), near_end->size()) << prefix;
    // The last element is skipped because it comes from the tail: 0 in one text, the long string
    // in the other.
    for (std::size_t i = 0; i + 1 < far->size(); ++i) EXPECT_EQ((*far)[i], (*near_end)[i]) << prefix << " " << i;
  }
}

TEST(JsonReader, TextsDecodeEscapesAndKeepUtf8) {
  struct Case {
    const char* text;
    std::string decoded;
  };
  const Case cases[] = {
      {R"("plain")", "plain"},
      {R"("")", ""},
      {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
      {R"("\u0041\u00e9\u20AC")", "A\xc3\xa9\xe2\x82\xac"},
      {R"("\ud83d\ude00")", "\xf0\x9f\x98\x80"},
      {R"("\u0000")", std::string(1, '\0')},
      {"\"\xc3\xa9t\xc3\xa9 \xf0\x9f\x98\x80\"", "\xc3\xa9t\xc3\xa9 \xf0\x9f\x98\x80"},
      // Long enough for the wide scan, with the special byte at every offset.
      {"\"0123456789abcdef0123456789abcde\\n\"", "0123456789abcdef0123456789abcde\n"},
      {"\"0123456789abcdef\xc3\xa9\"", "0123456789abcdef\xc3\xa9"},
  };
  for (const Case& c : cases) {
    auto value = parse(c.text);
    ASSERT_TRUE(value.ok()) << c.text << ": " << value.error();
    ASSERT_TRUE(value->is_string());
    EXPECT_EQ(value->text(), c.decoded) << c.text;
  }
  // Moves one special byte through 40 positions, so that a scan working on several bytes at once
  // has to notice it at each offset.
  for (std::size_t at = 0; at < 40; ++at) {
    std::string text(40, 'x');
    text[at] = '\x1f';
    EXPECT_NE(error_of("\"" + text + "\""), "ok") << at;
    text[at] = '"';
    // The quote at offset "at" ends the string early. With the opening quote at column 1 it stands
    // at column at + 2, so the first surplus byte is at column at + 3.
    EXPECT_EQ(error_of("\"" + text + "\""), "trailing characters at line 1 column " + std::to_string(at + 3)) << at;
  }
}

// A generic object holds each name once, ordered by bytes, so "A" (0x41) comes before "a" (0x61).
// Of the two "fee" members the later value 2 remains, and lookup respects case.
TEST(JsonReader, ObjectsAreSortedAndKeepTheLastOfARepeatedName) {
  auto value = parse(R"({"fee":1,"b":{"z":[],"a":null},"a":true,"fee":2, "A":"x"})");
  ASSERT_TRUE(value.ok()) << value.error();
  EXPECT_EQ(to_text(*value), R"({"A":"x","a":true,"b":{"a":null,"z":[]},"fee":2})");
  ASSERT_NE(value->find("fee"), nullptr);
  EXPECT_EQ(value->find("fee")->get_u64(), 2u);
  EXPECT_EQ(value->find("Fee"), nullptr);
  // Byte order: every byte compares unsigned, so non-ASCII names sort last.
  auto bytes = parse("{\"\xc3\xa9\":1,\"z\":2,\"\":3}");
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(to_text(*bytes), "{\"\":3,\"z\":2,\"\xc3\xa9\":1}");
}

TEST(JsonReader, WhitespaceAroundTheValue) {
  // The four whitespace bytes may stand before, between and after the tokens; none of them is kept
  // in the value.
  auto value = parse(" \t\r\n[ 1 ,\t2\r\n,{ \"a\" : [ ] } ] \n");
  ASSERT_TRUE(value.ok()) << value.error();
  EXPECT_EQ(to_text(*value), R"([1,2,{"a":[]}])");
}

// The whole text must be a single array. Its elements may be of mixed kinds, and syntax errors
// inside them keep their position in the whole text.
TEST(JsonListReaders, ReadJsonArray) {
  auto blocks = orbanite::json::read_json_array(R"([{"height":2,"transaction":{}},3,"x"])");
  ASSERT_TRUE(blocks.ok()) << blocks.error();
  ASSERT_EQ(blocks->size(), 3u);
  EXPECT_EQ(to_text((*blocks)[0]), R"({"height":2,"transaction":{}})");
  auto empty = orbanite::json::read_json_array(" [ ] ");
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->empty());
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {R"({"a":1})", "invalid type: map, expected a sequence at line 1 column 1"},
      {R"("x")", "invalid type: string \"x\", expected a sequence at line 1 column 1"},
      {"[1,{]", "key must be a string at line 1 column 5"},
      {"[1] [", "trailing characters at line 1 column 5"},
  };
  for (const Case& c : cases) {
    auto read = orbanite::json::read_json_array(c.text);
    ASSERT_FALSE(read.ok()) << c.text;
    EXPECT_EQ(read.error(), c.error);
  }
}

// A wrong kind gives "invalid type", while an integer outside the target's range gives "invalid
// value": 2 is no string, and -2 is an integer but no u64. Both point at the first character of
// the offending element.
TEST(JsonListReaders, TextAndNumberLists) {
  auto texts = orbanite::json::read_text_list(R"(["a_1","b\"2"])");
  ASSERT_TRUE(texts.ok());
  EXPECT_EQ(*texts, (std::vector<std::string>{"a_1", "b\"2"}));
  auto bad_text = orbanite::json::read_text_list(R"(["a",2])");
  ASSERT_FALSE(bad_text.ok());
  EXPECT_EQ(bad_text.error(), "invalid type: integer `2`, expected a string at line 1 column 6");

  auto words = orbanite::json::read_u64_list("[0,18446744073709551615]");
  ASSERT_TRUE(words.ok());
  EXPECT_EQ(*words, (std::vector<std::uint64_t>{0, 18446744073709551615ull}));
  auto negative = orbanite::json::read_u64_list("[1,-2]");
  ASSERT_FALSE(negative.ok());
  EXPECT_EQ(negative.error(), "invalid value: integer `-2`, expected u64 at line 1 column 4");
  auto empty = orbanite::json::read_u64_list("[]");
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->empty());
}

// Three outcomes are possible: null reads as no text, a string as its contents, and anything else
// as an error.
TEST(JsonListReaders, OptionalText) {
  struct Case {
    const char* text;
    const char* result;  // "absent", the text, or the error
  };
  const Case cases[] = {
      {"null", "absent"},
      {"  null ", "absent"},
      {R"("abc")", "abc"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"nulL", "expected ident at line 1 column 4"},
      {"5", "invalid type: integer `5`, expected a string at line 1 column 1"},
      {R"("a" "b")", "trailing characters at line 1 column 5"},
  };
  for (const Case& c : cases) {
    auto read = orbanite::json::read_optional_text(c.text);
    // The outer layer tells success from failure and the inner one text from null, hence the two
    // dereferences to reach the string.
    std::string got = !read.ok() ? read.error() : read->has_value() ? **read : "absent";
    EXPECT_EQ(got, c.result) << c.text;
  }
}

}  // namespace
