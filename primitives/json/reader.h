// The JSON text reader (RFC 8259): whitespace is only space, tab, line feed
// and carriage return; arrays and objects nest at most 128 deep; after the
// top-level value only whitespace may follow. Every error text ends in
// " at line {} column {}" (1-based line; the column counts the bytes of the
// line up to the fault, 0 for an empty text).
//
// parse() builds a generic value. TextReader is the pull reader under it,
// which the record readers (record.h) walk directly.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "primitives/common/result.h"
#include "primitives/json/token.h"
#include "primitives/json/value.h"

namespace orbanite::json {

inline constexpr int kMaxDepth = 128;

// A whole text as one generic value.
Result<Value> parse(std::string_view text);

class TextReader {
 public:
  explicit TextReader(std::string_view text);
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  struct ArrayCursor {
    bool first = true;
  };
  struct ObjectCursor {
    bool first = true;
  };

  // Kind of the next value, after whitespace. Error (with the error set) when
  // no value can start there.
  Token peek();

  // Each read consumes the next value of its kind; the caller has peeked it.
  bool read_null();
  bool read_bool(bool& flag);
  bool read_number(Number& number);
  // The view stays valid until the next read.
  bool read_string(std::string_view& text);
  bool read_value(Value& value);
  bool skip_value();

  bool begin_array(ArrayCursor& cursor);
  // True when an element follows (positioned at it); false at the closing
  // bracket or on an error (see failed()).
  bool next_element(ArrayCursor& cursor);
  // After the elements a record's array form holds: the array must close.
  bool end_fixed_array(ArrayCursor& cursor);

  bool begin_object(ObjectCursor& cursor);
  // True with the member name when a member follows (positioned at its
  // value); false at the closing brace or on an error.
  bool next_member(ObjectCursor& cursor, std::string_view& name);

  // Only whitespace may follow the top-level value.
  bool finish();

  // Record faults, worded by the caller; positioned at the value last
  // peeked, or at the closing brace of the object just read.
  bool fail_invalid_type(std::string_view expected);  // describes (and consumes) the next value
  bool fail_invalid_type(std::string_view found, std::string_view expected);
  bool fail_invalid_value(std::string_view found, std::string_view expected);
  bool fail_at_value(std::string message);
  bool fail_at_member_name(std::string message);
  bool fail_after_object(std::string message);
  bool fail_invalid_length(std::size_t count, std::string_view expected);

  bool failed() const { return failed_; }
  const std::string& error() const { return error_; }
  Error take_error() { return Error{std::move(error_)}; }

  // The text reader sees repeated members; a generic value cannot.
  static constexpr bool kReportsDuplicates = true;

 private:
  bool fail_at(const char* at, std::string_view message);
  // Inline: called before every token, and compact text has none to skip.
  void skip_whitespace() {
    while (cursor_ != end_ && (*cursor_ == ' ' || *cursor_ == '\n' || *cursor_ == '\r' || *cursor_ == '\t')) ++cursor_;
  }
  bool scan_string(std::string_view& text);
  bool scan_escaped(const char* run, std::string_view& text);
  bool scan_number(Number& number);
  bool scan_plain_integer(Number& number);
  bool scan_literal(const char* word, std::size_t size);
  bool parse_into(Value& value);
  bool parse_array(Value& value);
  bool parse_object(Value& value);
  bool skip_any();
  bool enter();

  const char* begin_;
  const char* cursor_;
  const char* end_;
  const char* value_start_;
  const char* member_name_start_;
  int depth_ = 0;
  bool failed_ = false;
  bool sixteen_digits_at_once_ = false;  // SSE4.1 for the digits of long integers
  std::string error_;
  std::string scratch_;  // decoded texts that held escapes
  std::vector<Value> element_stack_;
  std::vector<Member> member_stack_;
};

// List readers over a whole text: the first element that fails loses the
// whole list with that element's error.
Result<std::vector<Value>> read_json_array(std::string_view text);
Result<std::vector<std::string>> read_text_list(std::string_view text);
Result<std::vector<std::uint64_t>> read_u64_list(std::string_view text);
// null gives absent; a JSON text gives the text.
Result<std::optional<std::string>> read_optional_text(std::string_view text);

}  // namespace orbanite::json
