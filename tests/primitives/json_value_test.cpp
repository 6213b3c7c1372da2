// Generic values and the compact writer.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "primitives/json/json.h"
#include "primitives/precondition.h"

namespace {

using orbanite::json::Kind;
using orbanite::json::parse;
using orbanite::json::to_text;
using orbanite::json::Value;
using orbanite::json::Writer;

TEST(JsonWriter, TextEscapes) {
  struct Case {
    std::string text;
    std::string written;
  };
  const Case cases[] = {
      {"plain", R"("plain")"},
      {"", R"("")"},
      {"\"\\", R"("\"\\")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("\x01\x1f\x00", 3), R"("\u0001\u001f\u0000")"},
      {"/\x7f", "\"/\x7f\""},
      {"\xc3\xa9l\xc3\xa8ve \xf0\x9f\x94\x90", "\"\xc3\xa9l\xc3\xa8ve \xf0\x9f\x94\x90\""},
      {"a\"b\\c\td\x01/\xc3\xa9", "\"a\\\"b\\\\c\\td\\u0001/\xc3\xa9\""},
      // Escapes beyond the first 16 bytes and at a block edge.
      {std::string(15, 'x') + "\"" + std::string(20, 'y') + "\n", "\"" + std::string(15, 'x') + "\\\"" + std::string(20, 'y') + "\\n\""},
  };
  for (const Case& c : cases) {
    Writer out;
    out.string(c.text);
    // finish() is called on an rvalue and ends the use of that writer, which is why each case
    // builds a new one.
    EXPECT_EQ(std::move(out).finish(), c.written);
  }
}

// Names go through the same escaping as string values. The caller writes no comma or colon; the
// writer places them from the order of the calls.
TEST(JsonWriter, EscapedMemberNames) {
  Writer out;
  out.begin_object();
  out.key(std::string(20, 'k') + "\n");
  out.u64(1);
  out.key("\"");
  out.string("");
  out.end_object();
  EXPECT_EQ(std::move(out).finish(), "{\"" + std::string(20, 'k') + "\\n\":1,\"\\\"\":\"\"}");
}

// Doubles keep a ".0" when whole, so 100.0 can't be mistaken for the integer 100. JSON has no
// notation for NaN or infinity, so both become null. The smallest signed integer is included
// because its magnitude does not fit in the signed type.
TEST(JsonWriter, Numbers) {
  Writer out;
  out.begin_array();
  out.u64(0);
  out.u64(18446744073709551615ull);
  out.i64(-5);
  out.i64(std::numeric_limits<std::int64_t>::min());
  out.f64(0.0);
  out.f64(-0.0);
  out.f64(1.5);
  out.f64(100.0);
  out.f64(1e300);
  out.f64(0.1);
  out.f64(5e-324);
  out.f64(std::nan(""));
  out.f64(std::numeric_limits<double>::infinity());
  out.end_array();
  EXPECT_EQ(std::move(out).finish(),
            "[0,18446744073709551615,-5,-9223372036854775808,0.0,-0.0,1.5,100.0,1e+300,0.1,5e-324,null,null]");
}

// Doubles take the fewest significant digits that read back, whole numbers
// from 2^53 on included; every other form is that of the other cases above
// (a plain form with ".0", or the exponent form with its sign and two digits).
TEST(JsonWriter, DoublesTakeTheShortestDigits) {
  struct Case {
    double number;
    const char* written;
  };
  // The digit count matters as well as the value: 2^56 needs only 16 digits to read back and goes
  // to the exponent form, while 12345678901234568.0 needs all 17 and stays plain.
  const Case cases[] = {
      {9007199254740992.0, "9007199254740992.0"},          // 2^53
      {9007199254740994.0, "9007199254740994.0"},          // 2^53 + 2
      {72057594037927936.0, "7.205759403792794e+16"},      // 2^56: 16 digits read back, 17 exact
      {18446744073709551616.0, "1.8446744073709552e+19"},  // 2^64
      {-18446744073709551616.0, "-1.8446744073709552e+19"},
      {12345678901234567890.0, "1.2345678901234567e+19"},
      {12345678901234568.0, "12345678901234568.0"},  // 17 digits, all needed
      {1e16, "1e+16"},
      {1e20, "1e+20"},
      {1e21, "1e+21"},
      {123456789012345680000.0, "1.2345678901234568e+20"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {0.1, "0.1"},
      {-0.0, "-0.0"},
      {0.0, "0.0"},
      {5e-324, "5e-324"},
      {1e-7, "1e-07"},
      {123.25, "123.25"},
      {4294967296.0, "4294967296.0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(orbanite::json::format_double(c.number), c.written) << c.written;
    Writer out;
    out.f64(c.number);
    EXPECT_EQ(std::move(out).finish(), c.written);
    // This proves the value survives but can't see the sign of zero, since -0.0 == 0.0. The text
    // comparisons above cover that.
    EXPECT_EQ(std::strtod(c.written, nullptr), c.number) << c.written;
  }
}

// Every whole double from 2^53 to 2^70 and around: what is written reads back
// and has no more significant digits than the shortest exponent form.
TEST(JsonWriter, LargeWholeDoublesReadBackWithFewestDigits) {
  // Counts the digits that carry information, without leading or trailing zeros. "1.20e+19" gives
  // "120" and then 2; "100.0" gives "1000", loses the digit after the point, and ends at 1.
  auto significant_digits = [](const std::string& text) {
    std::string digits;
    for (char c : text.substr(0, text.find('e'))) {
      if (c >= '0' && c <= '9') digits += c;
    }
    // Dropping exactly one digit is right only because the numbers tested are whole, so a plain
    // form ends in ".0".
    if (text.find('e') == std::string::npos) digits = digits.substr(0, digits.size() - 1);  // the ".0"
    digits.erase(0, digits.find_first_not_of('0'));
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    return digits.size();
  };
  for (int exponent = 53; exponent <= 70; ++exponent) {
    for (double offset : {-3.0, -1.0, 0.0, 1.0, 5.0, 1000.0}) {
      // The base is the double just below the power of two, and the offsets are counted in the
      // spacing just above it. For exponent 53 the base is 2^53 - 1 and the step is 2, so an
      // offset of -3 gives 2^53 - 7. Where the sum falls between two doubles it rounds to one of
      // them, which is still a valid case.
      const double number = std::nextafter(std::ldexp(1.0, exponent), 0.0) + std::ldexp(offset, exponent - 52);
      const std::string text = orbanite::json::format_double(number);
      ASSERT_EQ(std::strtod(text.c_str(), nullptr), number) << text;
      char shortest[40];
      // Without a precision argument to_chars gives the shortest digits that read back, which
      // serves as the yardstick. It writes no terminator, so the text has to be built from the
      // returned end pointer.
      char* end = std::to_chars(shortest, shortest + sizeof shortest, number, std::chars_format::scientific).ptr;
      EXPECT_LE(significant_digits(text), significant_digits(std::string(shortest, end))) << text;
    }
  }
}

TEST(JsonWriter, UnsignedOfEveryLength) {
  // The chosen pairs sit where 8 digits become 9 and 16 become 17, with the largest 64-bit value
  // at the end.
  std::vector<std::uint64_t> numbers{0, 9, 10, 99, 100, 99999999, 100000000, 9999999999999999, 10000000000000000,
                                     18446744073709551615ull};
  // Twenty rounds cover 10^0 to 10^19, the largest power of ten that fits. The multiplication
  // after the last round wraps, which is defined for unsigned numbers, and its result is never
  // used. The added third gives varied digits: 1000 + 333 is 1333.
  for (std::uint64_t power = 1, i = 0; i < 20; ++i, power *= 10) {
    numbers.push_back(power);
    numbers.push_back(power - 1);
    numbers.push_back(power + power / 3);
  }
  Writer out;
  orbanite::json::write_u64_list(out, numbers);
  std::string expected = "[";
  for (std::size_t i = 0; i < numbers.size(); ++i) expected += (i ? "," : "") + std::to_string(numbers[i]);
  EXPECT_EQ(std::move(out).finish(), expected + "]");
}

TEST(JsonWriter, SeparatorsAndMemberHelpers) {
  Writer out;
  out.begin_object();
  orbanite::json::write_u64_field(out, "fee", 7);
  orbanite::json::write_string_field(out, "public_key", "k");
  // The map is already ordered by key, so "a" comes out before "b" whatever the order in the
  // initializer.
  orbanite::json::write_map_field(out, "payloads", std::map<std::string, std::string>{{"b", "2"}, {"a", "1"}});
  orbanite::json::write_string_set_field(out, "seen", std::vector<std::string>{});
  out.key("words");
  std::vector<std::uint64_t> words{1, 2};
  orbanite::json::write_u64_list(out, words);
  // The source text has "z" before "a", yet the expected output has "a" first: a parsed object is
  // written with its members in sorted order.
  auto entry = parse(R"({"z":[1,{}],"a":null})");
  ASSERT_TRUE(entry.ok());
  orbanite::json::write_json_entry(out, "entry", *entry);
  out.key("empty");
  orbanite::json::write_json_array(out, {});
  out.end_object();
  EXPECT_EQ(std::move(out).finish(),
            R"({"fee":7,"public_key":"k","payloads":{"a":"1","b":"2"},"seen":[],"words":[1,2],)"
            R"("entry":{"a":null,"z":[1,{}]},"empty":[]})");
}

// Text already in the buffer is kept and the writer appends after it, so finish() returns the
// prefix as well.
TEST(JsonWriter, GrowsFromAReusedBuffer) {
  std::string reused = "prefix";
  reused.reserve(4);
  Writer out(std::move(reused));
  out.begin_array();
  for (int i = 0; i < 10000; ++i) out.string("0123456789abcdef0123456789abcdef");
  out.end_array();
  std::string text = std::move(out).finish();
  EXPECT_EQ(text.substr(0, 8), "prefix[\"");
  // 6 bytes of prefix, 2 brackets, 10,000 strings of 32 characters plus 2 quotes, and 9,999
  // commas: 350,007 bytes. A byte lost or doubled while growing would change this sum.
  EXPECT_EQ(text.size(), 6 + 2 + 10000 * 34 + 9999);
}

// A fresh writer grows in its own memory; the bytes are those written into a
// buffer already large enough, across many growths and both kinds of store.
TEST(JsonWriter, FreshAndReservedBuffersWriteTheSameBytes) {
  // The same calls go to each writer, so any difference in the output comes from how its memory is
  // handled. The string lengths cycle through 0 to 96, which moves the quote and newline escapes
  // to changing offsets.
  auto write = [](Writer& out) {
    out.begin_object();
    for (int i = 0; i < 5000; ++i) {
      out.key("k" + std::to_string(i));
      out.begin_array();
      out.u64(static_cast<std::uint64_t>(i) * 0x9e3779b97f4a7c15ull);
      out.string(std::string(static_cast<std::size_t>(i % 97), 'x') + "\"\n");
      out.f64(i * 0.5);
      out.end_array();
    }
    out.end_object();
  };
  std::string reserved_buffer;
  // An entry takes under 150 bytes, so 5,000 of them stay below 750,000. The 4 MiB reserved here
  // are never outgrown, which makes this text a reference written without any growth.
  reserved_buffer.reserve(1 << 22);
  Writer reserved(std::move(reserved_buffer));
  write(reserved);
  const std::string reserved_text = std::move(reserved).finish();
  EXPECT_GE(reserved_text.capacity(), std::size_t{1} << 22);  // kept the reused allocation

  // Writers that may hold secrets copy and wipe their own blocks as they grow.
  Writer fresh;
  Writer secret(orbanite::json::kHoldsSecrets);
  Writer secret_sized(orbanite::json::kHoldsSecrets, 1000);
  Writer reserved_ahead;
  reserved_ahead.reserve(100);
  // The starting sizes of 1000 and 100 are far below the final length, so these writers have to
  // grow too.
  for (Writer* out : {&fresh, &secret, &secret_sized, &reserved_ahead}) {
    write(*out);
    EXPECT_EQ(std::move(*out).finish(), reserved_text);
  }
  // Finishing with nothing written is allowed and gives an empty text, though that is not valid
  // JSON.
  Writer empty;
  EXPECT_EQ(std::move(empty).finish(), "");
  Writer empty_secret(orbanite::json::kHoldsSecrets);
  EXPECT_EQ(std::move(empty_secret).finish(), "");
}

// A value is written into room sized from its plain length; escapes beyond
// that room still grow the text.
TEST(JsonWriter, ValuesWithManyEscapesOutgrowTheirEstimate) {
  Value list = Value::array();
  for (int i = 0; i < 2000; ++i) list.push_back(std::string(100, '\x01'));
  const std::string text = to_text(list);
  // Each \x01 takes 6 characters, so a string of 100 becomes 602 with its quotes. With 2 brackets
  // and 1,999 commas the text is 1,206,001 bytes, about six times the unescaped length.
  EXPECT_EQ(text.size(), 2 + 2000 * (100 * 6 + 2) + 1999);
  EXPECT_EQ(text.substr(0, 8), "[\"\\u0001");
  const auto back = parse(text);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(to_text(*back), text);
}

// Members are kept sorted by name whatever the order of insertion, and setting an existing name
// replaces its value instead of adding a second member. A member set to nullptr is present and
// written as null, which differs from leaving it out.
TEST(JsonValue, BuildsSortedObjectsByHand) {
  Value body = Value::object();
  body.set("price_sats", 12);
  body.set("amount_flames", std::uint64_t{18446744073709551615ull});
  body.set("order_type", "sell");
  body.set("htlc_hash", nullptr);
  body.set("expires_at", std::int64_t{-3});
  Value list = Value::array();
  list.push_back(1.25);
  list.push_back(true);
  list.push_back(Value::object());
  body.set("list", std::move(list));
  body.set("price_sats", 13);  // replaces
  EXPECT_EQ(to_text(body),
            R"({"amount_flames":18446744073709551615,"expires_at":-3,"htlc_hash":null,)"
            R"("list":[1.25,true,{}],"order_type":"sell","price_sats":13})");
  // The result tells whether a member was removed, so a second erase of the same name is harmless
  // and returns false.
  EXPECT_TRUE(body.erase("list"));
  EXPECT_FALSE(body.erase("list"));
  EXPECT_EQ(body.size(), 5u);
  EXPECT_EQ(body.find("order_type")->text(), "sell");
  body.set("aaa", "first");
  // "aaa" sorts before "amount_flames", so a member added last still has to land at index 0.
  EXPECT_EQ(body.members()[0].key(), "aaa");
}

TEST(JsonValue, CopiesAreDeepAndCompareByContent) {
  auto parsed = parse(R"({"a":[1,-2,3.5,"long text over eight bytes",{"b":null}],"c":"short"})");
  ASSERT_TRUE(parsed.ok());
  Value copy = *parsed;
  EXPECT_EQ(copy, *parsed);
  // The change is made deep inside the copy. If nested arrays were shared between copies, the
  // parsed value would change too and the text check below would fail.
  copy.find("a")->push_back("more");
  EXPECT_NE(copy, *parsed);
  EXPECT_EQ(to_text(*parsed), R"({"a":[1,-2,3.5,"long text over eight bytes",{"b":null}],"c":"short"})");
  Value moved = std::move(copy);
  EXPECT_EQ(copy.kind(), Kind::Null);  // NOLINT: the moved-from value is null by contract
  // Five elements came from the text and one was pushed into the copy, so the move carried the
  // changed content over.
  EXPECT_EQ(moved.find("a")->size(), 6u);
  // Integer kinds and doubles are different values; so are 0.0 and -0.0.
  EXPECT_NE(Value(1), Value(1.0));
  EXPECT_NE(Value(0.0), Value(-0.0));
  EXPECT_EQ(Value(std::int64_t{5}), Value(std::uint64_t{5}));
  // A signed integer that is not negative is stored as Unsigned. That is what lets 5 compare equal
  // whichever integer type it was built from.
  EXPECT_EQ(Value(std::int64_t{5}).kind(), Kind::Unsigned);
}

// Descending into a value by moving a part of it over the whole (a block
// entry replaced by its transaction) keeps the part.
TEST(JsonValue, MoveAssignFromOwnPart) {
  auto array = parse(R"([["long text over eight bytes",{"k":[1,2]}],3])");
  ASSERT_TRUE(array.ok());
  Value value = *array;
  // The source lives inside the target, so the assignment must take the part out before it
  // releases the old content. Releasing first would destroy the very value being moved.
  value = std::move(value[0]);
  EXPECT_EQ(to_text(value), R"(["long text over eight bytes",{"k":[1,2]}])");
  // The part now sits two levels down, inside an object that is itself an element of the target.
  value = std::move(*value[1].find("k"));
  EXPECT_EQ(to_text(value), "[1,2]");

  auto entry = parse(R"({"height":7,"transaction":{"fee":1,"public_key":"a key text of some length"}})");
  ASSERT_TRUE(entry.ok());
  Value object = *entry;
  object = std::move(*object.find("transaction"));
  EXPECT_EQ(to_text(object), R"({"fee":1,"public_key":"a key text of some length"})");
}

// A getter answers with an empty optional when the kind is wrong or the number does not fit: -7
// has no unsigned form, 2^63 is one past the signed maximum, and 2.5 is not cut to 2. An integer
// may be read as a double, though.
TEST(JsonValue, Getters) {
  EXPECT_EQ(Value(7).get_u64(), 7u);
  EXPECT_EQ(Value(-7).get_u64(), std::nullopt);
  EXPECT_EQ(Value(-7).get_i64(), -7);
  EXPECT_EQ(Value(std::uint64_t{1} << 63).get_i64(), std::nullopt);
  EXPECT_EQ(Value(2.5).get_u64(), std::nullopt);
  EXPECT_EQ(Value(2).get_f64(), 2.0);
  EXPECT_EQ(Value("x").get_text(), "x");
  EXPECT_EQ(Value(1).get_text(), std::nullopt);
  // The returned optional holds false, which is not the same as the empty one in the next check.
  // Callers must test for presence, not for truth.
  EXPECT_EQ(Value(false).get_bool(), false);
  EXPECT_EQ(Value().get_bool(), std::nullopt);
}

// Changing a value of the wrong kind, or indexing past the end of an array, throws. Looking up a
// member or listing elements on the wrong kind only answers with null or an empty list, so readers
// can probe a value without checking its kind first.
TEST(JsonValue, MisuseIsABrokenPrecondition) {
  Value number(1);
  EXPECT_THROW(number.push_back(2), orbanite::PreconditionError);
  EXPECT_THROW(number.set("a", 1), orbanite::PreconditionError);
  Value array = Value::array();
  EXPECT_THROW(array[0], orbanite::PreconditionError);
  EXPECT_EQ(number.find("a"), nullptr);
  EXPECT_TRUE(number.elements().empty());
}

// The first written text is not compared with the source, because the writer has its own spelling:
// 1e-7 comes out as 1e-07. What must hold is that the value survives and that writing it a second
// time changes nothing.
TEST(JsonValue, RoundTripThroughText) {
  const char* texts[] = {
      R"({"fee":10,"inputs":[],"outputs":[{"lattice_commitment":{"t_vector":[0,18446744073709551615]}}],"public_key":"","tx_type":{"HTLCLock":{"hash":"ab","timeout_block":5}},"wots_signature":null})",
      R"([null,true,false,-1,0.5,1e-7,"\u0000\u001f\"\\",[[[]]],{}])",
  };
  for (const char* text : texts) {
    auto first = parse(text);
    ASSERT_TRUE(first.ok()) << first.error();
    std::string written = to_text(*first);
    auto second = parse(written);
    ASSERT_TRUE(second.ok()) << second.error();
    EXPECT_EQ(*second, *first);
    EXPECT_EQ(to_text(*second), written);
  }
}

}  // namespace
