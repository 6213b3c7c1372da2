// The compact JSON writer: every writer of the system appends to one growing
// text through this class. No blank is written anywhere; separators are
// placed by the writer itself, so callers only say what comes next.
//
//   json::Writer out;
//   out.begin_object();
//   out.key("fee"); out.u64(fee);
//   out.key("public_key"); out.string(public_key);
//   out.end_object();
//   std::string text = std::move(out).finish();
//
// A writer whose text may hold secrets (keys, phrases, swap secrets) says so
// when it is made, json::Writer out(json::kHoldsSecrets): it then wipes every
// block it outgrows and, unless it was handed out, its text when it ends.
// Other writers wipe nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "primitives/json/value.h"

namespace orbanite::json {

// Marks a writer whose text may hold secrets.
struct HoldsSecrets {
  explicit HoldsSecrets() = default;
};
inline constexpr HoldsSecrets kHoldsSecrets{};

class Writer {
 public:
  Writer() = default;
  // Writes after the content of `reuse`, keeping its allocation while the
  // text fits in it.
  explicit Writer(std::string&& reuse);
  // A writer for secrets, with room for `expected_size` bytes made at once so
  // that the usual texts are never copied on the way.
  explicit Writer(HoldsSecrets, std::size_t expected_size = 0);
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  ~Writer();

  void null() {
    separate();
    put_raw("null", 4);
  }
  void boolean(bool flag) {
    separate();
    if (flag) {
      put_raw("true", 4);
    } else {
      put_raw("false", 5);
    }
  }
  void u64(std::uint64_t number);
  void i64(std::int64_t number);
  // Shortest text that reads back to the same double, always with a decimal
  // point or an exponent; non-finite numbers are written as null.
  void f64(double number);
  void string(std::string_view text);

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }
  // A member name inside an object; the member's value is written next.
  void key(std::string_view name);

  // Length written so far.
  std::size_t size() const { return static_cast<std::size_t>(cursor_ - begin_); }
  // Room for `count` more bytes without another allocation.
  void reserve(std::size_t count);
  // The finished text; the writer is empty afterwards. A secret writer's text
  // holds the secrets: the caller keeps it where it is wiped.
  std::string finish() &&;

 private:
  void separate() {
    if (need_comma_) {
      ensure(1);
      *cursor_++ = ',';
    }
    need_comma_ = true;
  }
  void open(char bracket) {
    separate();
    ensure(1);
    *cursor_++ = bracket;
    need_comma_ = false;
  }
  void close(char bracket) {
    ensure(1);
    *cursor_++ = bracket;
    need_comma_ = true;
  }
  void put_raw(const char* bytes, std::size_t count) {
    ensure(count);
    std::memcpy(cursor_, bytes, count);
    cursor_ += count;
  }
  void ensure(std::size_t count) {
    if (static_cast<std::size_t>(limit_ - cursor_) < count) grow(count);
  }
  void grow(std::size_t count);
  void move_to_block(std::size_t capacity);
  void point_into_text(std::size_t used);
  void escaped_string_body(const char* text, std::size_t size);

  // The text is written straight into text_, the string handed out. Bytes are
  // stored through a plain pointer up to text_'s size, which runs ahead of
  // the written length in steps within its capacity: the filling a string
  // asks for then lands just before the bytes that overwrite it.
  std::string text_;
  bool secrets_ = false;
  char* begin_ = nullptr;
  char* cursor_ = nullptr;
  char* limit_ = nullptr;
  bool need_comma_ = false;
};

// A generic value: objects in their sorted member order at every depth.
void write_value(Writer& out, const Value& value);
// The compact text of a generic value.
std::string to_text(const Value& value);
// The indented text of a generic value: two spaces a level, one member or
// element a line, ": " after a name, objects in their sorted order; an empty
// object or array stays "{}" or "[]".
std::string to_indented_text(const Value& value);

// Member writers: the name, then the value.
void write_u64_field(Writer& out, std::string_view name, std::uint64_t number);
void write_string_field(Writer& out, std::string_view name, std::string_view text);
void write_json_entry(Writer& out, std::string_view name, const Value& value);

// Lists.
void write_u64_list(Writer& out, std::span<const std::uint64_t> numbers);
void write_json_array(Writer& out, std::span<const Value> values);

// A text-to-text map as an object, in the map's own iteration order.
template <typename Map>
void write_string_map(Writer& out, const Map& map) {
  out.begin_object();
  for (const auto& [name, text] : map) {
    out.key(name);
    out.string(text);
  }
  out.end_object();
}
template <typename Map>
void write_map_field(Writer& out, std::string_view name, const Map& map) {
  out.key(name);
  write_string_map(out, map);
}

// A set of texts as an array, in the set's own iteration order.
template <typename Set>
void write_string_set_field(Writer& out, std::string_view name, const Set& texts) {
  out.key(name);
  out.begin_array();
  for (const auto& text : texts) out.string(text);
  out.end_array();
}

// The text form of a double used by the writer (also in error texts).
std::string format_double(double number);

}  // namespace orbanite::json
