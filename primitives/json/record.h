// Records and their JSON forms, declared once as a member table.
//
// A record is any struct with a RecordTraits specialization naming it and
// listing its members in declaration order:
//
//   template <> struct json::RecordTraits<WotsSignature> {
//     static constexpr std::string_view name = "WotsSignature";
//     static constexpr auto members = std::tuple{json::member("chains", &WotsSignature::chains)};
//   };
//
// Then, for that record T:
//   json::encode(t)                 compact text: an object, every member in table order
//   json::encode(writer, t)         the same, appended to a Writer
//   json::decode<T>(text)           Result<T> from a whole text (object or array form)
//   json::decode_value<T>(value)    Result<T> from a generic value
//   json::read(reader, t)           one record at the current position of a TextReader
// The same calls work on the member types themselves, e.g.
// json::decode<std::vector<Order>>(text) is a whole list reader.
//
// Member types understood: std::uint64_t ("u64"), std::uint32_t ("u32"),
// std::int64_t ("i64"), std::int32_t, bool, double, std::string,
// std::optional<T> (absent or null reads as absent, absent is written null),
// std::vector<T>, text-keyed maps (std::unordered_map / std::map of
// std::string to T), sets of texts (std::unordered_set / std::set), Value
// (kept as a generic value), nested records, tagged kinds and named enums.
//
// Tagged kinds (externally tagged): a std::variant whose alternatives are
// records, or a type derived from one with TaggedTraits naming the variant:
//
//   template <> struct json::TaggedTraits<TransactionType> { using Variant = TransactionKind; };
//
// An alternative without members (an empty member table) is written as its
// name, "Standard", and reads from "Standard" or {"Standard":null}; one with
// members is written {"HTLCLock":{...}} and reads only from that object form.
//
// Named enums, written as their name and read like member-less kinds:
//
//   template <> struct json::EnumTraits<OnsAction> {
//     static constexpr std::string_view names[] = {"Register", "Update", ...};  // by value
//   };
//
// Reading rules: object or array form; member names matched byte for byte;
// other members read and dropped; "duplicate field `x`" (text only), then
// "missing field `x`" for the first missing required member in table order;
// a short array form gives "invalid length {n}, expected struct T with N
// elements"; a long one "trailing characters" (text) or "invalid length {n},
// expected fewer elements in array" (generic value). Errors read from text
// end in " at line {} column {}".
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "primitives/common/result.h"
#include "primitives/json/reader.h"
#include "primitives/json/token.h"
#include "primitives/json/value.h"
#include "primitives/json/value_reader.h"
#include "primitives/json/writer.h"

namespace orbanite::json {

// ---------------------------------------------------------------- declarations

template <typename Record, typename Field>
struct MemberSpec {
  using type = Field;
  // The member's name as it stands in the text. It is a view, so the characters must outlive the
  // table; a string literal does.
  std::string_view name;
  Field Record::*pointer;
};

// Deduces Record and Field from the member pointer, so a table line needs only the name and the
// pointer. Field picks the codec for reading and writing that member, which means changing a
// struct member's type changes its JSON form too.
template <typename Record, typename Field>
constexpr MemberSpec<Record, Field> member(std::string_view name, Field Record::*pointer) {
  return {name, pointer};
}

// Declared without a definition, so naming a member of it for a type without a specialization is a
// substitution failure. That is what lets the concepts below answer false in place of a compile
// error.
template <typename T>
struct RecordTraits;
template <typename T>
struct TaggedTraits;
template <typename T>
struct EnumTraits;

// Chooses the record codec. A type should satisfy just one of RecordType, TaggedType and
// NamedEnumType: with two of them, two Codec specializations would match and neither would be
// preferred.
template <typename T>
concept RecordType = requires {
  RecordTraits<T>::name;
  RecordTraits<T>::members;
};

template <typename T>
concept TaggedType = requires { typename TaggedTraits<T>::Variant; };

template <typename T>
concept NamedEnumType = std::is_enum_v<T> && requires { EnumTraits<T>::names; };

// Makes a plain std::variant of records a tagged kind with no traits of its own. Partial
// specializations do not match derived classes, so a type derived from such a variant has to name
// it in its own TaggedTraits.
template <RecordType... Alternatives>
struct TaggedTraits<std::variant<Alternatives...>> {
  using Variant = std::variant<Alternatives...>;
};

// How one type is written and read; specialize it for a type of your own.
template <typename T>
struct Codec;

// Tells the record codec at compile time which members may be left out: absent_member resets an
// optional and reports any other type as missing.
template <typename T>
inline constexpr bool kIsOptional = false;
template <typename T>
inline constexpr bool kIsOptional<std::optional<T>> = true;

// ---------------------------------------------------------------- entry points

template <typename T>
void encode(Writer& out, const T& value) {
  Codec<T>::write(out, value);
}

// Collects the whole text in a local Writer and moves it out; finish() is called on an rvalue
// because the writer is done after that.
template <typename T>
std::string encode(const T& value) {
  Writer out;
  Codec<T>::write(out, value);
  return std::move(out).finish();
}

template <typename T, typename Source>
bool read(Source& source, T& value) {
  return Codec<T>::read(source, value);
}

// Reads one T and then requires the end of the text through finish(), so "1 2" fails even though
// the first number reads well. A failed read leaves its error in the reader and the partly filled
// value is dropped.
template <typename T>
Result<T> decode(std::string_view text) {
  TextReader reader(text);
  T value{};
  if (!Codec<T>::read(reader, value) || !reader.finish()) return reader.take_error();
  return Result<T>(std::move(value));
}

// The same codecs over a ValueReader. There is no finish() step here, since a generic value has no
// text after it.
template <typename T>
Result<T> decode_value(const Value& source) {
  ValueReader reader(source);
  T value{};
  if (!Codec<T>::read(reader, value)) return reader.take_error();
  return Result<T>(std::move(value));
}

// ---------------------------------------------------------------- scalars

namespace detail {

// The common first step of the scalar and container reads. A Token::Error already has its error
// set by peek(), so it is passed on without wording a second one; only a well-formed value of
// another kind becomes "invalid type". Callers stop on false, so the source's fail calls must
// return false.
template <typename Source>
bool peek_is(Source& source, Token wanted, std::string_view expected) {
  Token token = source.peek();
  if (token == Token::Error) return false;
  if (token != wanted) return source.fail_invalid_type(expected);
  return true;
}

// Reads any unsigned width through one 64-bit number and narrows it only after a range check. For
// std::uint16_t, 65535 is stored, 70000 and -1 are invalid values, and 1.5 is an invalid type
// because it arrives as a Double.
template <typename U>
struct UnsignedCodec {
  // The type name for error texts, picked by the width of U; a one-byte type falls through to the
  // last line.
  static constexpr std::string_view expected() {
    if constexpr (sizeof(U) == 8) return "u64";
    if constexpr (sizeof(U) == 4) return "u32";
    if constexpr (sizeof(U) == 2) return "u16";
    return "u8";
  }
  static void write(Writer& out, U value) { out.u64(value); }
  template <typename Source>
  static bool read(Source& source, U& value) {
    if (!peek_is(source, Token::Number, expected())) return false;
    Number number;
    if (!source.read_number(number)) return false;
    if (number.kind == Kind::Unsigned) {
      // The comparison is made in 64 bits, before the cast. Casting first would wrap 70000 to 4464
      // for a 16-bit type and the check would pass.
      if (number.unsigned_value <= std::numeric_limits<U>::max()) {
        value = static_cast<U>(number.unsigned_value);
        return true;
      }
      return source.fail_invalid_value(describe_number(number), expected());
    }
    if (number.kind == Kind::Signed) return source.fail_invalid_value(describe_number(number), expected());
    return source.fail_invalid_type(describe_number(number), expected());
  }
};

// The signed counterpart. A number may arrive as Unsigned or Signed, and each kind is checked
// against the one limit it can cross.
template <typename S>
struct SignedCodec {
  static constexpr std::string_view expected() {
    if constexpr (sizeof(S) == 8) return "i64";
    if constexpr (sizeof(S) == 4) return "i32";
    if constexpr (sizeof(S) == 2) return "i16";
    return "i8";
  }
  static void write(Writer& out, S value) { out.i64(value); }
  template <typename Source>
  static bool read(Source& source, S& value) {
    if (!peek_is(source, Token::Number, expected())) return false;
    Number number;
    if (!source.read_number(number)) return false;
    if (number.kind == Kind::Unsigned) {
      // The maximum is cast to unsigned so both sides have the same type. For std::int32_t,
      // 2147483647 passes and 2147483648 fails.
      if (number.unsigned_value <= static_cast<std::uint64_t>(std::numeric_limits<S>::max())) {
        value = static_cast<S>(number.unsigned_value);
        return true;
      }
      return source.fail_invalid_value(describe_number(number), expected());
    }
    if (number.kind == Kind::Signed) {
      // Only the lower limit is tested, so this relies on the sources using Signed for numbers
      // below zero. For std::int32_t, -2147483648 passes and -2147483649 fails.
      if (number.signed_value >= static_cast<std::int64_t>(std::numeric_limits<S>::min())) {
        value = static_cast<S>(number.signed_value);
        return true;
      }
      return source.fail_invalid_value(describe_number(number), expected());
    }
    return source.fail_invalid_type(describe_number(number), expected());
  }
};

}  // namespace detail

template <>
struct Codec<std::uint64_t> : detail::UnsignedCodec<std::uint64_t> {};
template <>
struct Codec<std::uint32_t> : detail::UnsignedCodec<std::uint32_t> {};
template <>
struct Codec<std::uint16_t> : detail::UnsignedCodec<std::uint16_t> {};
template <>
struct Codec<std::int64_t> : detail::SignedCodec<std::int64_t> {};
template <>
struct Codec<std::int32_t> : detail::SignedCodec<std::int32_t> {};

template <>
struct Codec<bool> {
  static void write(Writer& out, bool value) { out.boolean(value); }
  template <typename Source>
  static bool read(Source& source, bool& value) {
    if (!detail::peek_is(source, Token::Bool, "a boolean")) return false;
    return source.read_bool(value);
  }
};

// Takes integers as well as doubles, so 3 and 3.0 both read as 3.0.
template <>
struct Codec<double> {
  static void write(Writer& out, double value) { out.f64(value); }
  template <typename Source>
  static bool read(Source& source, double& value) {
    if (!detail::peek_is(source, Token::Number, "f64")) return false;
    Number number;
    if (!source.read_number(number)) return false;
    switch (number.kind) {
      case Kind::Unsigned:
        // A double holds every integer only up to 2^53; beyond that the cast may round.
        // 9007199254740993, for example, has no double of its own.
        value = static_cast<double>(number.unsigned_value);
        break;
      case Kind::Signed:
        value = static_cast<double>(number.signed_value);
        break;
      default:
        value = number.double_value;
        break;
    }
    return true;
  }
};

template <>
struct Codec<std::string> {
  static void write(Writer& out, const std::string& value) { out.string(value); }
  template <typename Source>
  static bool read(Source& source, std::string& value) {
    if (!detail::peek_is(source, Token::String, "a string")) return false;
    std::string_view text;
    if (!source.read_string(text)) return false;
    // The text is copied because the view lasts only until the source's next read.
    value.assign(text);
    return true;
  }
};

template <>
struct Codec<Value> {
  static void write(Writer& out, const Value& value) { write_value(out, value); }
  template <typename Source>
  static bool read(Source& source, Value& value) {
    // read_value expects a peeked value, so the peek is needed even though every kind is accepted;
    // an error it finds is already set.
    if (source.peek() == Token::Error) return false;
    return source.read_value(value);
  }
};

// ---------------------------------------------------------------- containers

template <typename T>
struct Codec<std::optional<T>> {
  static void write(Writer& out, const std::optional<T>& value) {
    if (value) {
      Codec<T>::write(out, *value);
    } else {
      out.null();
    }
  }
  template <typename Source>
  static bool read(Source& source, std::optional<T>& value) {
    Token token = source.peek();
    if (token == Token::Error) return false;
    // Null is settled here, before T's codec runs. An optional Value therefore reads null as
    // absent and does not end up holding a null value.
    if (token == Token::Null) {
      value.reset();
      return source.read_null();
    }
    // Reads into a separate object and assigns it only on success, so a failed read leaves the
    // caller's optional as it was.
    T present{};
    if (!Codec<T>::read(source, present)) return false;
    value = std::move(present);
    return true;
  }
};

// Reads and writes a list through the codec of its element type, so lists nest to any type that
// has a codec.
template <typename T, typename Allocator>
struct Codec<std::vector<T, Allocator>> {
  static void write(Writer& out, const std::vector<T, Allocator>& list) {
    out.begin_array();
    for (const auto& element : list) Codec<T>::write(out, element);
    out.end_array();
  }
  template <typename Source>
  static bool read(Source& source, std::vector<T, Allocator>& list) {
    if (!detail::peek_is(source, Token::Array, "a sequence")) return false;
    typename Source::ArrayCursor cursor;
    if (!source.begin_array(cursor)) return false;
    // Cleared only once the array has begun, so input of another kind leaves the old list alone. A
    // fault further on leaves the elements read so far, including the one that failed.
    list.clear();
    // Reserves only when the source's cursor knows the element count. TextReader's cursor holds
    // nothing but `first`, so a list read from text grows as its elements arrive.
    if constexpr (requires { cursor.size; }) list.reserve(cursor.size);
    while (source.next_element(cursor)) {
      // The element is built in place and then read into. The reference stays good because the
      // list is not touched again until that read returns.
      T& element = list.emplace_back();
      if (!Codec<T>::read(source, element)) return false;
    }
    // next_element() returns false both at the closing bracket and on an error; failed() tells the
    // two apart.
    return !source.failed();
  }
};

namespace detail {

// Shared by the ordered and unordered maps. Members are written in the map's own iteration order:
// sorted for std::map, unspecified for std::unordered_map, so two equal unordered maps may give
// different texts.
template <typename Map>
struct TextMapCodec {
  using Mapped = typename Map::mapped_type;
  static void write(Writer& out, const Map& map) {
    out.begin_object();
    for (const auto& [name, value] : map) {
      out.key(name);
      Codec<Mapped>::write(out, value);
    }
    out.end_object();
  }
  // A name that comes twice keeps its last value.
  template <typename Source>
  static bool read(Source& source, Map& map) {
    if (!peek_is(source, Token::Object, "a map")) return false;
    typename Source::ObjectCursor cursor;
    if (!source.begin_object(cursor)) return false;
    map.clear();
    std::string_view name;
    while (source.next_member(cursor, name)) {
      std::string key(name);  // the view does not outlive the value's read
      // Value-initialized for each member, so nothing carries over from the member before it.
      Mapped value{};
      if (!Codec<Mapped>::read(source, value)) return false;
      map.insert_or_assign(std::move(key), std::move(value));
    }
    return !source.failed();
  }
};

// A text that comes twice is held once.
template <typename Set>
struct TextSetCodec {
  // Written in iteration order, which for an unordered set is unspecified, as with the maps above.
  static void write(Writer& out, const Set& set) {
    out.begin_array();
    for (const auto& text : set) out.string(text);
    out.end_array();
  }
  template <typename Source>
  static bool read(Source& source, Set& set) {
    if (!peek_is(source, Token::Array, "a sequence")) return false;
    typename Source::ArrayCursor cursor;
    if (!source.begin_array(cursor)) return false;
    set.clear();
    while (source.next_element(cursor)) {
      std::string text;
      if (!Codec<std::string>::read(source, text)) return false;
      set.insert(std::move(text));
    }
    return !source.failed();
  }
};

}  // namespace detail

// The hash, equality, comparator and allocator parameters are passed through, so containers with
// custom ones are matched as well as the default ones.
template <typename T, typename Hash, typename Equal, typename Allocator>
struct Codec<std::unordered_map<std::string, T, Hash, Equal, Allocator>>
    : detail::TextMapCodec<std::unordered_map<std::string, T, Hash, Equal, Allocator>> {};
template <typename T, typename Compare, typename Allocator>
struct Codec<std::map<std::string, T, Compare, Allocator>>
    : detail::TextMapCodec<std::map<std::string, T, Compare, Allocator>> {};
template <typename Hash, typename Equal, typename Allocator>
struct Codec<std::unordered_set<std::string, Hash, Equal, Allocator>>
    : detail::TextSetCodec<std::unordered_set<std::string, Hash, Equal, Allocator>> {};
template <typename Compare, typename Allocator>
struct Codec<std::set<std::string, Compare, Allocator>>
    : detail::TextSetCodec<std::set<std::string, Compare, Allocator>> {};

// ---------------------------------------------------------------- records

template <RecordType T>
struct Codec<T> {
  using Traits = RecordTraits<T>;
  using Members = std::remove_cvref_t<decltype(Traits::members)>;
  // The number of members, which also serves as the "not found" result of index_of(), since valid
  // indexes end at kCount - 1.
  static constexpr std::size_t kCount = std::tuple_size_v<Members>;

  static std::string kind_text() { return "struct " + std::string(Traits::name); }
  // The expectation text for a short array form, with the singular for one: a record named
  // WotsSignature with one member gives "struct WotsSignature with 1 element".
  static std::string array_text() {
    return kind_text() + " with " + std::to_string(kCount) + (kCount == 1 ? " element" : " elements");
  }

  static void write(Writer& out, const T& record) {
    out.begin_object();
    write_members(out, record);
    out.end_object();
  }

  // Chooses the form by the peeked token. The value is not consumed here, so read_object() and
  // read_array() still find its opening bracket.
  template <typename Source>
  static bool read(Source& source, T& record) {
    Token token = source.peek();
    if (token == Token::Object) return read_object(source, record);
    if (token == Token::Array) return read_array(source, record);
    if (token == Token::Error) return false;
    return source.fail_invalid_type(kind_text());
  }

  // The members between the braces, for writers that wrap them.
  static void write_members(Writer& out, const T& record) {
    // A fold over the comma operator runs left to right, which is what puts the members in table
    // order. Each step writes the name first and then the value with the codec of that member's
    // type.
    std::apply(
        [&](const auto&... spec) {
          ((out.key(spec.name), Codec<typename std::remove_cvref_t<decltype(spec)>::type>::write(out, record.*(spec.pointer))),
           ...);
        },
        Traits::members);
  }

  // The object form; the caller has peeked an object.
  template <typename Source>
  static bool read_object(Source& source, T& record) {
    typename Source::ObjectCursor cursor;
    if (!source.begin_object(cursor)) return false;
    // One flag per table entry, all false at the start. They feed the duplicate check in the loop
    // and the missing check after it.
    std::array<bool, kCount> seen{};
    std::string_view name;
    while (source.next_member(cursor, name)) {
      std::size_t index = index_of(name);
      if (index == kCount) {
        // The reader stands at the value of the unknown member, so it has to be consumed before
        // next_member() can go on.
        if (!source.skip_value()) return false;
        continue;
      }
      // Compiled in only for sources that can see repeats. The check comes before the value is
      // read, while `name` is still a valid view and the first value is still untouched.
      if constexpr (Source::kReportsDuplicates) {
        if (seen[index]) return source.fail_at_member_name("duplicate field `" + std::string(name) + "`");
      }
      seen[index] = true;
      if (!read_member_at(source, record, index, std::make_index_sequence<kCount>{})) return false;
    }
    // The loop also ends on an error. Without this test, a broken text would go on to the check
    // for missing members.
    if (source.failed()) return false;
    // Runs after the closing brace, once it is known which names did not come.
    return check_missing(source, record, seen, std::make_index_sequence<kCount>{});
  }

  // The array form: the member values in table order; the caller has peeked
  // an array.
  template <typename Source>
  static bool read_array(Source& source, T& record) {
    typename Source::ArrayCursor cursor;
    if (!source.begin_array(cursor)) return false;
    // Takes exactly kCount elements; end_fixed_array() then requires the closing bracket. A record
    // without members reads no element and so accepts only an empty array.
    if (!read_elements(source, cursor, record, std::make_index_sequence<kCount>{})) return false;
    return source.end_fixed_array(cursor);
  }

  // Copies the names out of the tuple into an array, which unlike the tuple can be indexed by a
  // runtime number.
  static constexpr std::array<std::string_view, kCount> member_names() {
    return std::apply([](const auto&... spec) { return std::array<std::string_view, kCount>{spec.name...}; },
                      Traits::members);
  }

  // A linear search over names built at compile time. An unknown name gives kCount, which callers
  // must test before using the result as an index.
  static constexpr std::size_t index_of(std::string_view name) {
    constexpr auto names = member_names();
    for (std::size_t i = 0; i < kCount; ++i) {
      if (names[i] == name) return i;
    }
    return kCount;
  }

 private:
  template <std::size_t I, typename Source>
  static bool read_member(Source& source, T& record) {
    const auto& spec = std::get<I>(Traits::members);
    using Field = typename std::remove_cvref_t<decltype(spec)>::type;
    return Codec<Field>::read(source, record.*(spec.pointer));
  }

  template <typename Source, std::size_t... I>
  static bool read_member_at(Source& source, T& record, std::size_t index, std::index_sequence<I...>) {
    bool ok = false;
    // Turns the runtime index into a compile-time one. With index 1 of three members, I = 0 gives
    // false, I = 1 reads and gives true, and `||` stops before I = 2. The comma yields true even
    // when the read fails, so the search ends at the match and `ok` alone carries the result.
    static_cast<void>(((index == I ? (ok = read_member<I>(source, record), true) : false) || ...));
    return ok;
  }

  // Handles a member whose name did not come. An optional is reset explicitly, because the
  // caller's record may hold an older value; any other type is a fault.
  template <std::size_t I, typename Source>
  static bool absent_member(Source& source, T& record) {
    const auto& spec = std::get<I>(Traits::members);
    using Field = typename std::remove_cvref_t<decltype(spec)>::type;
    if constexpr (kIsOptional<Field>) {
      (record.*(spec.pointer)).reset();
      return true;
    } else {
      return source.fail_after_object("missing field `" + std::string(spec.name) + "`");
    }
  }

  template <typename Source, std::size_t... I>
  static bool check_missing(Source& source, T& record, const std::array<bool, kCount>& seen, std::index_sequence<I...>) {
    // `ok &&` stops the work at the first fault. If members a, b and c are listed, b is optional
    // and only a came, then b is reset and c is reported; nothing after c is looked at.
    bool ok = true;
    ((ok = ok && (seen[I] || absent_member<I>(source, record))), ...);
    return ok;
  }

  template <std::size_t I, typename Source, typename Cursor>
  static bool read_element(Source& source, Cursor& cursor, T& record) {
    if (!source.next_element(cursor)) {
      if (source.failed()) return false;
      return source.fail_invalid_length(I, array_text());
    }
    return read_member<I>(source, record);
  }

  template <typename Source, typename Cursor, std::size_t... I>
  static bool read_elements(Source& source, Cursor& cursor, T& record, std::index_sequence<I...>) {
    // Elements must be consumed in table order, and the comma fold guarantees that. After a
    // failure `ok` keeps the later positions from reading on.
    bool ok = true;
    ((ok = ok && read_element<I>(source, cursor, record)), ...);
    return ok;
  }
};

// ---------------------------------------------------------------- tagged kinds and enums

namespace detail {

// Lists the known names in table order. For "X" against Register and Update it gives "unknown
// variant `X`, expected one of `Register`, `Update`".
template <typename Names>
std::string unknown_variant(std::string_view name, const Names& names) {
  std::string text = "unknown variant `" + std::string(name) + "`, expected one of ";
  bool first = true;
  for (std::string_view known : names) {
    if (!first) text += ", ";
    first = false;
    text += "`";
    text += known;
    text += "`";
  }
  return text;
}

// Reads a member-less kind's payload in the object form: it must be null.
template <typename Source>
bool read_unit_payload(Source& source) {
  Token token = source.peek();
  if (token == Token::Error) return false;
  if (token != Token::Null) return source.fail_invalid_type("unit");
  return source.read_null();
}

// Used both for an object with no member and for one with a second member, since a tagged kind
// must have exactly one.
template <typename Source>
bool single_key_fault(Source& source) {
  return source.fail_invalid_value("map", "map with a single key");
}

}  // namespace detail

// Writes and reads a variant by the record name of its alternative. The alternatives' names should
// differ, because index_of() stops at the first match and a later alternative of the same name
// could not be read back.
template <TaggedType T>
struct Codec<T> {
  using Variant = typename TaggedTraits<T>::Variant;
  static constexpr std::size_t kCount = std::variant_size_v<Variant>;

  template <std::size_t I>
  using Alternative = std::variant_alternative_t<I, Variant>;

  // True for an alternative with an empty member table. It decides the written form and which
  // input forms are accepted, so adding a first member to such a record changes its JSON.
  template <std::size_t I>
  static constexpr bool kUnit = Codec<Alternative<I>>::kCount == 0;

  // The alternatives' names in variant order, so a position in this array is also the variant
  // index that the read helpers emplace.
  static constexpr std::array<std::string_view, kCount> names() {
    return []<std::size_t... I>(std::index_sequence<I...>) {
      return std::array<std::string_view, kCount>{RecordTraits<Alternative<I>>::name...};
    }(std::make_index_sequence<kCount>{});
  }

  static void write(Writer& out, const T& kind) {
    std::visit(
        [&](const auto& alternative) {
          using A = std::remove_cvref_t<decltype(alternative)>;
          if constexpr (Codec<A>::kCount == 0) {
            out.string(RecordTraits<A>::name);
          } else {
            out.begin_object();
            out.key(RecordTraits<A>::name);
            // Writes the alternative as a complete object with its own braces, nested under the
            // name.
            Codec<A>::write(out, alternative);
            out.end_object();
          }
        },
        static_cast<const Variant&>(kind));
  }

  template <typename Source>
  static bool read(Source& source, T& kind) {
    Token token = source.peek();
    if (token == Token::Error) return false;
    if (token == Token::String) {
      std::string_view name;
      if (!source.read_string(name)) return false;
      // The name is looked up, and if unknown put into the message, before any other read could
      // end the view.
      std::size_t index = index_of(name);
      if (index == kCount) return source.fail_at_value(detail::unknown_variant(name, names()));
      return read_bare_at(source, kind, index, std::make_index_sequence<kCount>{});
    }
    if (token == Token::Object) {
      typename Source::ObjectCursor cursor;
      if (!source.begin_object(cursor)) return false;
      std::string_view name;
      // False without an error means the object was empty, as in {}.
      if (!source.next_member(cursor, name)) {
        if (source.failed()) return false;
        return detail::single_key_fault(source);
      }
      std::size_t index = index_of(name);
      if (index == kCount) return source.fail_at_member_name(detail::unknown_variant(name, names()));
      if (!read_tagged_at(source, kind, index, std::make_index_sequence<kCount>{})) return false;
      std::string_view extra;
      // Asking for a second member also consumes the closing brace when there is none. By this
      // point `kind` has been set, so a second key fails the read but leaves the new alternative
      // in place.
      if (source.next_member(cursor, extra)) return detail::single_key_fault(source);
      return !source.failed();
    }
    return source.fail_invalid_type("string or map");
  }

  static constexpr std::size_t index_of(std::string_view name) {
    constexpr auto known = names();
    for (std::size_t i = 0; i < kCount; ++i) {
      if (known[i] == name) return i;
    }
    return kCount;
  }

 private:
  // The bare text form suits only alternatives without members. For one with members it fails as
  // "unit variant" where "struct variant" was expected.
  template <std::size_t I, typename Source>
  static bool read_bare(Source& source, T& kind) {
    if constexpr (kUnit<I>) {
      // Replaces only the variant part; any other members of a derived T keep their values.
      static_cast<Variant&>(kind).template emplace<I>();
      return true;
    } else {
      return source.fail_invalid_type("unit variant", "struct variant");
    }
  }

  template <typename Source, std::size_t... I>
  static bool read_bare_at(Source& source, T& kind, std::size_t index, std::index_sequence<I...>) {
    bool ok = false;
    // The same index dispatch as in the record codec: the fold stops at the match, and `ok` holds
    // what the read gave.
    static_cast<void>(((index == I ? (ok = read_bare<I>(source, kind), true) : false) || ...));
    return ok;
  }

  template <std::size_t I, typename Source>
  static bool read_tagged(Source& source, T& kind) {
    if constexpr (kUnit<I>) {
      if (!detail::read_unit_payload(source)) return false;
      static_cast<Variant&>(kind).template emplace<I>();
      return true;
    } else {
      Token token = source.peek();
      if (token == Token::Error) return false;
      // A kind's members have no array form.
      if (token != Token::Object) return source.fail_invalid_type("struct variant");
      // Filled apart and moved in only when complete, so a fault inside the payload leaves `kind`
      // unchanged.
      Alternative<I> alternative{};
      // Calls read_object() directly, because the record's read() would also accept an array.
      if (!Codec<Alternative<I>>::read_object(source, alternative)) return false;
      static_cast<Variant&>(kind).template emplace<I>(std::move(alternative));
      return true;
    }
  }

  template <typename Source, std::size_t... I>
  static bool read_tagged_at(Source& source, T& kind, std::size_t index, std::index_sequence<I...>) {
    bool ok = false;
    static_cast<void>(((index == I ? (ok = read_tagged<I>(source, kind), true) : false) || ...));
    return ok;
  }
};

// The position of a name in the table is the enumerator's value, so the enumerators must run 0, 1,
// 2 and so on in the same order as the names. Inserting one in the middle without its name shifts
// those that follow.
template <NamedEnumType E>
struct Codec<E> {
  static constexpr std::size_t kCount = std::size(EnumTraits<E>::names);

  static void write(Writer& out, E value) { out.string(EnumTraits<E>::names[static_cast<std::size_t>(value)]); }

  template <typename Source>
  static bool read(Source& source, E& value) {
    Token token = source.peek();
    if (token == Token::Error) return false;
    std::string_view name;
    if (token == Token::String) {
      if (!source.read_string(name)) return false;
      return take(source, name, value, false);
    }
    if (token == Token::Object) {
      typename Source::ObjectCursor cursor;
      if (!source.begin_object(cursor)) return false;
      if (!source.next_member(cursor, name)) {
        if (source.failed()) return false;
        return detail::single_key_fault(source);
      }
      // The name is matched before the payload is read, since that read may end the view. `value`
      // is therefore already set if the payload or a second key then fails.
      if (!take(source, name, value, true)) return false;
      if (!detail::read_unit_payload(source)) return false;
      std::string_view extra;
      if (source.next_member(cursor, extra)) return detail::single_key_fault(source);
      return !source.failed();
    }
    return source.fail_invalid_type("string or map");
  }

 private:
  // Finds the name and stores its position as the enum value. `as_member` only selects where an
  // unknown name is reported: at the member name in the object form, at the value in the text
  // form.
  template <typename Source>
  static bool take(Source& source, std::string_view name, E& value, bool as_member) {
    for (std::size_t i = 0; i < kCount; ++i) {
      if (EnumTraits<E>::names[i] == name) {
        value = static_cast<E>(i);
        return true;
      }
    }
    std::string message = detail::unknown_variant(name, EnumTraits<E>::names);
    return as_member ? source.fail_at_member_name(std::move(message)) : source.fail_at_value(std::move(message));
  }
};

}  // namespace orbanite::json
