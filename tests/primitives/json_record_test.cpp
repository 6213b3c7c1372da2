// The record framework, through small records of the test's own.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "primitives/json/json.h"

namespace {

// The defaulted comparison goes member by member, so the round-trip tests can compare whole
// records.
struct Signature {
  std::vector<std::string> chains;
  bool operator==(const Signature&) const = default;
};

// Brings together the member forms the framework must handle: text, unsigned and signed integers,
// an optional nested record and a list. The order matches the member table below, so the array
// form lists the values in the same order.
struct Payment {
  std::string payee;
  std::uint64_t amount = 0;
  std::optional<Signature> signature;
  std::vector<std::uint64_t> words;
  std::int64_t expires_at = 0;
  bool operator==(const Payment&) const = default;
};

// A 32-bit member tests a narrower range than u64, and a single member gives the singular "1
// element" in the length error.
struct Quota {
  std::uint32_t index = 0;
  bool operator==(const Quota&) const = default;
};

struct Cache {
  std::unordered_map<std::string, std::string> payloads;
  std::unordered_set<std::string> seen;
  bool operator==(const Cache&) const = default;
};

// Has no comparison of its own, so its test checks the height and the written text.
struct Entry {
  std::uint64_t height = 0;
  orbanite::json::Value transaction;
};

// Kinds for the tagged form.
struct Plain {
  // A kind without members, which is written as its bare name.
  bool operator==(const Plain&) const = default;
};
struct Locked {
  std::string hash;
  std::uint64_t timeout_block = 0;
  bool operator==(const Locked&) const = default;
};
struct Settled {
  std::vector<Payment> payments;
  bool operator==(const Settled&) const = default;
};
using Kind = std::variant<Plain, Locked, Settled>;

// The kind goes under its own member name, next to the fee. A default Transfer holds Plain, the
// first alternative of the variant.
struct Transfer {
  Kind kind;
  std::uint64_t fee = 0;
  bool operator==(const Transfer&) const = default;
};

// The order must match the name list in EnumTraits below, which holds only strings and no
// enumerators.
enum class Action { Register, Update, Transfer };

}  // namespace

namespace orbanite::json {

// A specialization must be declared in a namespace enclosing the template, so the unnamed
// namespace is closed above and reopened below. The table pairs each JSON name with a pointer to
// its member. Its order decides the order of writing, the positions in the array form and which
// missing member is reported first.
template <>
struct RecordTraits<Signature> {
  static constexpr std::string_view name = "Signature";
  static constexpr auto members = std::tuple{member("chains", &Signature::chains)};
};
template <>
struct RecordTraits<Payment> {
  // The name shows up in messages, as in "expected struct Payment with 5 elements", where the 5 is
  // the number of table entries.
  static constexpr std::string_view name = "Payment";
  static constexpr auto members =
      std::tuple{member("payee", &Payment::payee), member("amount", &Payment::amount),
                 member("signature", &Payment::signature), member("words", &Payment::words),
                 member("expires_at", &Payment::expires_at)};
};
template <>
struct RecordTraits<Quota> {
  static constexpr std::string_view name = "Quota";
  static constexpr auto members = std::tuple{member("index", &Quota::index)};
};
template <>
struct RecordTraits<Cache> {
  static constexpr std::string_view name = "Cache";
  static constexpr auto members = std::tuple{member("payloads", &Cache::payloads), member("seen", &Cache::seen)};
};
template <>
struct RecordTraits<Entry> {
  static constexpr std::string_view name = "Entry";
  static constexpr auto members = std::tuple{member("height", &Entry::height), member("transaction", &Entry::transaction)};
};
template <>
struct RecordTraits<Plain> {
  // For the kinds of a variant, the name is also the tag in the text and in the list of expected
  // variants.
  static constexpr std::string_view name = "Plain";
  static constexpr auto members = std::tuple{};
};
template <>
struct RecordTraits<Locked> {
  static constexpr std::string_view name = "Locked";
  static constexpr auto members =
      std::tuple{member("hash", &Locked::hash), member("timeout_block", &Locked::timeout_block)};
};
template <>
struct RecordTraits<Settled> {
  static constexpr std::string_view name = "Settled";
  static constexpr auto members = std::tuple{member("payments", &Settled::payments)};
};
template <>
struct RecordTraits<Transfer> {
  static constexpr std::string_view name = "Transfer";
  static constexpr auto members = std::tuple{member("kind", &Transfer::kind), member("fee", &Transfer::fee)};
};
template <>
struct EnumTraits<Action> {
  // One name per enumerator, in declaration order: adding an action in the middle of the enum
  // needs its name at the same place here.
  static constexpr std::string_view names[] = {"Register", "Update", "Transfer"};
};

}  // namespace orbanite::json

namespace {

using orbanite::json::decode;
using orbanite::json::decode_value;
using orbanite::json::encode;
using orbanite::json::parse;

// Uses the ends of the ranges on purpose. 2^64 - 1 would not survive a detour through double, and
// the negative expiry needs the signed path.
Payment sample_payment() {
  return Payment{"pq_orba_ab", 18446744073709551615ull, Signature{{"aa", "bb"}}, {0, 1, 18446744073709551615ull}, -5};
}

// Reads a text both ways: straight from text, and through a generic value.
template <typename T>
std::string error_from_text(std::string_view text) {
  // This route sees the text itself, so its errors carry a position and it can notice a repeated
  // member.
  auto read = decode<T>(text);
  return read.ok() ? "ok" : read.error();
}
template <typename T>
std::string error_from_value(std::string_view text) {
  auto value = parse(text);
  // The prefix tells a syntax error from one raised while filling the record, which the caller
  // could not separate otherwise.
  if (!value.ok()) return "parse: " + value.error();
  auto read = decode_value<T>(*value);
  return read.ok() ? "ok" : read.error();
}

TEST(JsonRecord, WritesEveryMemberInTableOrderWithAbsentAsNull) {
  Payment payment = sample_payment();
  EXPECT_EQ(encode(payment),
            R"({"payee":"pq_orba_ab","amount":18446744073709551615,"signature":{"chains":["aa","bb"]},)"
            R"("words":[0,1,18446744073709551615],"expires_at":-5})");
  // An empty optional is written as null and an empty list as []; neither member is left out.
  payment.signature.reset();
  payment.words.clear();
  EXPECT_EQ(encode(payment), R"({"payee":"pq_orba_ab","amount":18446744073709551615,"signature":null,"words":[],"expires_at":-5})");
}

TEST(JsonRecord, ReadsBackFromTextAndFromValue) {
  Payment payment = sample_payment();
  std::string text = encode(payment);
  auto from_text = decode<Payment>(text);
  ASSERT_TRUE(from_text.ok()) << from_text.error();
  EXPECT_EQ(*from_text, payment);
  auto value = parse(text);
  ASSERT_TRUE(value.ok());
  auto from_value = decode_value<Payment>(*value);
  ASSERT_TRUE(from_value.ok()) << from_value.error();
  EXPECT_EQ(*from_value, payment);
  // The generic value is written back sorted, and still reads the same.
  std::string sorted = orbanite::json::to_text(*value);
  EXPECT_EQ(sorted.rfind(R"({"amount":)", 0), 0u) << sorted;
  auto again = decode<Payment>(sorted);
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(*again, payment);
}

TEST(JsonRecord, ArrayFormAndObjectFormInAnyOrder) {
  // The four texts below must all give this record. The second leaves out "signature", which is
  // allowed for an optional member. The third adds unknown names, which are skipped whatever they
  // hold; "Amount" is one of them because names respect case, so its string value does no harm.
  Payment expected{"p", 7, std::nullopt, {3}, 9};
  for (std::string_view text : {
           R"(["p",7,null,[3],9])",
           R"({"expires_at":9,"words":[3],"amount":7,"payee":"p"})",
           R"({"payee":"p","amount":7,"signature":null,"words":[3],"expires_at":9,"extra":[1,{"a":[]}],"Amount":"x"})",
           " \t\r\n{\"payee\":\"p\" , \"amount\" : 7,\"words\":[ 3 ],\"expires_at\":9}\n",
       }) {
    auto from_text = decode<Payment>(text);
    ASSERT_TRUE(from_text.ok()) << text << ": " << from_text.error();
    EXPECT_EQ(*from_text, expected) << text;
    // The same texts must also be readable through a generic value, where the original member
    // order is already gone.
    EXPECT_EQ(error_from_value<Payment>(text), "ok") << text;
  }
}

struct ErrorCase {
  const char* text;
  const char* from_text;   // error read straight from text
  const char* from_value;  // error read through a generic value
};

// Both routes must report the same fault, but only the text route adds a position. A wrong value
// is reported where it starts, a missing member at the closing brace, and a repeated one at its
// second name. The routes differ in two cases: a repeated "amount" is refused from text but has
// already collapsed in a value, and a six-element array fails at the extra element in text, while
// a value knows its full length.
TEST(JsonRecord, ErrorTexts) {
  const ErrorCase cases[] = {
      {R"({"amount":1,"words":[],"expires_at":0})", "missing field `payee` at line 1 column 38", "missing field `payee`"},
      // The first missing member in declaration order is named.
      {R"({"payee":"p"})", "missing field `amount` at line 1 column 13", "missing field `amount`"},
      {R"({"payee":"p","amount":1,"amount":2,"words":[],"expires_at":0})",
       "duplicate field `amount` at line 1 column 25", "ok"},
      {R"(["p",1,null,[]])", "invalid length 4, expected struct Payment with 5 elements at line 1 column 15",
       "invalid length 4, expected struct Payment with 5 elements"},
      {R"(["p",1,null,[],0,0])", "trailing characters at line 1 column 18",
       "invalid length 6, expected fewer elements in array"},
      {R"(["p",1,null,[],0,])", "trailing comma at line 1 column 18", "parse: trailing comma at line 1 column 18"},
      {R"([])", "invalid length 0, expected struct Quota with 1 element at line 1 column 2",
       "invalid length 0, expected struct Quota with 1 element"},
      {R"("p")", "invalid type: string \"p\", expected struct Payment at line 1 column 1",
       "invalid type: string \"p\", expected struct Payment"},
      {R"(null)", "invalid type: null, expected struct Payment at line 1 column 1",
       "invalid type: null, expected struct Payment"},
      {R"({"payee":5})", "invalid type: integer `5`, expected a string at line 1 column 10",
       "invalid type: integer `5`, expected a string"},
      {R"({"payee":null})", "invalid type: null, expected a string at line 1 column 10",
       "invalid type: null, expected a string"},
      {R"({"payee":"p","amount":-1})", "invalid value: integer `-1`, expected u64 at line 1 column 23",
       "invalid value: integer `-1`, expected u64"},
      {R"({"payee":"p","amount":1.0})", "invalid type: floating point `1.0`, expected u64 at line 1 column 23",
       "invalid type: floating point `1.0`, expected u64"},
      {R"({"payee":"p","amount":1e2})", "invalid type: floating point `100.0`, expected u64 at line 1 column 23",
       "invalid type: floating point `100.0`, expected u64"},
      {R"({"payee":"p","amount":18446744073709551616})",
       "invalid type: floating point `1.8446744073709552e+19`, expected u64 at line 1 column 23",
       "invalid type: floating point `1.8446744073709552e+19`, expected u64"},
      {R"({"payee":"p","amount":1,"words":{}})", "invalid type: map, expected a sequence at line 1 column 33",
       "invalid type: map, expected a sequence"},
      // A list fails at its first bad element.
      {R"({"payee":"p","amount":1,"words":[1,"2",-3]})",
       "invalid type: string \"2\", expected u64 at line 1 column 36", "invalid type: string \"2\", expected u64"},
      {R"({"payee":"p","amount":1,"words":[],"expires_at":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 49",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"payee":"p","amount":1,"words":[],"expires_at":1.5})",
       "invalid type: floating point `1.5`, expected i64 at line 1 column 49",
       "invalid type: floating point `1.5`, expected i64"},
      // A bare array offered for a nested record is its array form.
      {R"({"payee":"p","amount":1,"signature":["aa"],"words":[],"expires_at":0})",
       "invalid type: string \"aa\", expected a sequence at line 1 column 38",
       "invalid type: string \"aa\", expected a sequence"},
      {R"({"index":4294967296})", "invalid value: integer `4294967296`, expected u32 at line 1 column 10",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"index":-1})", "invalid value: integer `-1`, expected u32 at line 1 column 10",
       "invalid value: integer `-1`, expected u32"},
  };
  for (const ErrorCase& c : cases) {
    std::string text = c.text;
    // The record type is picked from the text itself: Quota for texts that mention "index" and for
    // the bare empty array, Payment for the rest. A new Payment case must therefore not contain
    // that word.
    bool quota = text.find("index") != std::string::npos || text == "[]";
    EXPECT_EQ(quota ? error_from_text<Quota>(text) : error_from_text<Payment>(text), c.from_text) << text;
    EXPECT_EQ(quota ? error_from_value<Quota>(text) : error_from_value<Payment>(text), c.from_value) << text;
  }
}

// parse keeps only the later "amount", so decode_value sees one member with the value 2. Reading
// the same text directly would give the duplicate field error.
TEST(JsonRecord, RepeatedMemberThroughValueKeepsTheLast) {
  auto value = parse(R"({"payee":"p","amount":1,"words":[],"expires_at":0,"amount":2})");
  ASSERT_TRUE(value.ok());
  auto payment = decode_value<Payment>(*value);
  ASSERT_TRUE(payment.ok()) << payment.error();
  EXPECT_EQ(payment->amount, 2u);
}

// Map keys follow another rule than record members: a repeated key is accepted from text and the
// last value wins, so "a" ends as "3". A repeated set element is simply folded into one.
TEST(JsonRecord, MapsAndSets) {
  auto cache = decode<Cache>(R"({"payloads":{"a":"1","b":"2","a":"3"},"seen":["x","y","x"]})");
  ASSERT_TRUE(cache.ok()) << cache.error();
  EXPECT_EQ(cache->payloads, (std::unordered_map<std::string, std::string>{{"a", "3"}, {"b", "2"}}));
  EXPECT_EQ(cache->seen, (std::unordered_set<std::string>{"x", "y"}));
  EXPECT_EQ(encode(Cache{}), R"({"payloads":{},"seen":[]})");
  EXPECT_EQ(error_from_text<Cache>(R"({"payloads":{"a":1},"seen":[]})"),
            "invalid type: integer `1`, expected a string at line 1 column 18");
  // An empty array does not stand in for an empty map.
  EXPECT_EQ(error_from_text<Cache>(R"({"payloads":[],"seen":[]})"),
            "invalid type: sequence, expected a map at line 1 column 13");
  Cache written = *cache;
  // Unordered containers promise no iteration order, so the records are compared after a round
  // trip and not as text.
  auto back = decode<Cache>(encode(written));
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, written);
}

// Two orders meet in the output: the record's members follow the table, with "height" first, while
// the names inside the generic value are sorted, with "a" before "z".
TEST(JsonRecord, GenericValueMember) {
  auto entry = decode<Entry>(R"({"transaction":{"z":1,"a":[true,null,-2,0.5]},"height":3})");
  ASSERT_TRUE(entry.ok()) << entry.error();
  EXPECT_EQ(entry->height, 3u);
  EXPECT_EQ(encode(*entry), R"({"height":3,"transaction":{"a":[true,null,-2,0.5],"z":1}})");
}

// A kind without members is written as a plain string, the others as an object whose single name
// is the tag and whose value is the record.
TEST(JsonRecord, TaggedKindsWriteExternally) {
  EXPECT_EQ(encode(Transfer{Plain{}, 1}), R"({"kind":"Plain","fee":1})");
  EXPECT_EQ(encode(Transfer{Locked{"h", 5}, 1}), R"({"kind":{"Locked":{"hash":"h","timeout_block":5}},"fee":1})");
  EXPECT_EQ(encode(Transfer{Settled{}, 1}), R"({"kind":{"Settled":{"payments":[]}},"fee":1})");
  for (const Transfer& transfer : {Transfer{Plain{}, 1}, Transfer{Locked{"h", 5}, 2},
                                   Transfer{Settled{{sample_payment(), Payment{}}}, 3}}) {
    std::string text = encode(transfer);
    auto from_text = decode<Transfer>(text);
    ASSERT_TRUE(from_text.ok()) << from_text.error();
    EXPECT_EQ(*from_text, transfer);
    auto value = parse(text);
    ASSERT_TRUE(value.ok());
    auto from_value = decode_value<Transfer>(*value);
    ASSERT_TRUE(from_value.ok()) << from_value.error();
    EXPECT_EQ(*from_value, transfer);
  }
}

// A kind without members may be a bare name or a tag with null, but not a tag with {}. A kind with
// members needs an object: the bare name is refused, and so is the array form that untagged
// records accept. Unknown members inside it are still skipped, while a second tag beside the first
// is an error.
TEST(JsonRecord, TaggedKindReading) {
  struct Case {
    const char* kind;
    const char* error;  // through a generic value; "ok" when it reads
  };
  const Case cases[] = {
      {R"("Plain")", "ok"},
      {R"({"Plain":null})", "ok"},
      {R"({"Locked":{"hash":"h","timeout_block":1,"extra":{}}})", "ok"},
      {R"({"Plain":{}})", "invalid type: map, expected unit"},
      {R"("Locked")", "invalid type: unit variant, expected struct variant"},
      {R"({"Locked":["h",1]})", "invalid type: sequence, expected struct variant"},
      {R"({"Locked":{"hash":"h"}})", "missing field `timeout_block`"},
      {R"({"Locked":{"hash":"h","timeout_block":-1}})", "invalid value: integer `-1`, expected u64"},
      {R"("plain")", "unknown variant `plain`, expected one of `Plain`, `Locked`, `Settled`"},
      {R"("Plain ")", "unknown variant `Plain `, expected one of `Plain`, `Locked`, `Settled`"},
      {R"({})", "invalid value: map, expected map with a single key"},
      {R"({"Plain":null,"Locked":{"hash":"h","timeout_block":1}})",
       "invalid value: map, expected map with a single key"},
      {R"(null)", "invalid type: null, expected string or map"},
      {R"(true)", "invalid type: boolean `true`, expected string or map"},
      {R"(7)", "invalid type: integer `7`, expected string or map"},
      {R"([])", "invalid type: sequence, expected string or map"},
  };
  for (const Case& c : cases) {
    // The fee is supplied and valid, so an error can come only from the kind.
    std::string text = std::string(R"({"fee":0,"kind":)") + c.kind + "}";
    EXPECT_EQ(error_from_value<Transfer>(text), c.error) << c.kind;
    // From text the same fault gives the same text with a position.
    std::string direct = error_from_text<Transfer>(text);
    EXPECT_EQ(direct.substr(0, std::string(c.error).size()), c.error) << c.kind;
  }
}

// An enum value reads like a kind without members: as its bare name, or as a tag with null. It is
// written in the bare form.
TEST(JsonRecord, NamedEnums) {
  EXPECT_EQ(encode(Action::Transfer), R"("Transfer")");
  auto bare = decode<Action>(R"("Update")");
  ASSERT_TRUE(bare.ok());
  EXPECT_EQ(*bare, Action::Update);
  auto tagged = decode<Action>(R"({"Update":null})");
  ASSERT_TRUE(tagged.ok()) << tagged.error();
  EXPECT_EQ(*tagged, Action::Update);
  EXPECT_EQ(error_from_text<Action>(R"("Delete")"),
            "unknown variant `Delete`, expected one of `Register`, `Update`, `Transfer` at line 1 column 1");
}

TEST(JsonRecord, ListOfRecordsFromText) {
  using List = std::vector<Quota>;
  auto empty = decode<List>("[]");
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->empty());
  EXPECT_EQ(error_from_text<List>(R"({"index":1})"), "invalid type: map, expected a sequence at line 1 column 1");
  // The second element is valid in its array form, so the failure comes from the third: column 19
  // is the closing brace of the empty object.
  EXPECT_EQ(error_from_text<List>(R"([{"index":1},[2],{}])"), "missing field `index` at line 1 column 19");
  // Elements of one list may mix the object form and the array form.
  auto mixed = decode<List>(R"([{"index":1},[2]])");
  ASSERT_TRUE(mixed.ok());
  EXPECT_EQ(*mixed, (List{{1}, {2}}));
}

}  // namespace
