// The generic-value side of the record readers: the same walk as TextReader
// over an already parsed value. Its objects are sorted and hold each name
// once, so a record read here never sees a repeated member, and its errors
// carry no position.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "primitives/common/result.h"
#include "primitives/json/token.h"
#include "primitives/json/value.h"

namespace orbanite::json {

// Walks a parsed value tree through one pointer to the current value. A caller looks at its kind
// with peek, then calls the matching read or begin method; next_element and next_member move the
// pointer to a child. The place within a container is kept in the caller's cursor, so an outer
// loop resumes correctly after a nested one. The tree is borrowed and must outlive the reader
// unchanged.
class ValueReader {
 public:
  explicit ValueReader(const Value& root) : current_(&root) {}
  ValueReader(const ValueReader&) = delete;
  ValueReader& operator=(const ValueReader&) = delete;

  struct ArrayCursor {
    const Value* elements = nullptr;
    std::size_t next = 0;
    std::size_t size = 0;
  };
  struct ObjectCursor {
    const Member* members = nullptr;
    std::size_t next = 0;
    std::size_t size = 0;
  };

  Token peek() const {
    switch (current_->kind()) {
      case Kind::Null:
        return Token::Null;
      case Kind::Bool:
        return Token::Bool;
      case Kind::String:
        return Token::String;
      case Kind::Array:
        return Token::Array;
      case Kind::Object:
        return Token::Object;
      // Unsigned, Signed and Double all land here; read_number passes on which of them it was.
      default:
        return Token::Number;
    }
  }

  bool read_null() { return true; }
  bool read_bool(bool& flag) {
    // The kind is not checked here: a number 5 would read as true, so peek has to come first.
    flag = current_->unsigned_number() != 0;
    return true;
  }
  bool read_number(Number& number) {
    number.kind = current_->kind();
    // All three are views of the same 8 payload bytes; only the one that matches number.kind is
    // meaningful.
    number.unsigned_value = current_->unsigned_number();
    number.signed_value = current_->signed_number();
    number.double_value = current_->double_number();
    return true;
  }
  bool read_string(std::string_view& text) {
    // The view points into the tree, for up to 8 bytes into the node itself, so it lasts no longer
    // than that node.
    text = current_->text();
    return true;
  }
  bool read_value(Value& value) {
    value = *current_;
    return true;
  }
  // Nothing to consume: the next step of a cursor sets current_ afresh.
  bool skip_value() { return true; }

  bool begin_array(ArrayCursor& cursor) {
    auto elements = current_->elements();
    cursor = {elements.data(), 0, elements.size()};
    return true;
  }
  bool next_element(ArrayCursor& cursor) {
    // False means the end, not an error; current_ stays on the last element.
    if (cursor.next == cursor.size) return false;
    current_ = &cursor.elements[cursor.next++];
    return true;
  }
  bool end_fixed_array(ArrayCursor& cursor) {
    if (cursor.next == cursor.size) return true;
    // With 2 of 3 elements taken, next is 2 and size 3, giving "invalid length 3, expected fewer
    // elements in array".
    return fail_invalid_length(cursor.size, "fewer elements in array");
  }

  bool begin_object(ObjectCursor& cursor) {
    auto members = current_->members();
    cursor = {members.data(), 0, members.size()};
    return true;
  }
  bool next_member(ObjectCursor& cursor, std::string_view& name) {
    if (cursor.next == cursor.size) return false;
    const Member& member = cursor.members[cursor.next++];
    name = member.key();
    current_ = &member.value;
    return true;
  }

  bool finish() { return !failed_; }

  bool fail_invalid_type(std::string_view expected) { return fail_invalid_type(describe_value(*current_), expected); }
  bool fail_invalid_type(std::string_view found, std::string_view expected) {
    return fail_at_value("invalid type: " + std::string(found) + ", expected " + std::string(expected));
  }
  bool fail_invalid_value(std::string_view found, std::string_view expected) {
    return fail_at_value("invalid value: " + std::string(found) + ", expected " + std::string(expected));
  }
  bool fail_at_value(std::string message) {
    // The first error wins; later ones are dropped. The constant false lets callers return the
    // call directly.
    if (!failed_) {
      failed_ = true;
      error_ = std::move(message);
    }
    return false;
  }
  bool fail_at_member_name(std::string message) { return fail_at_value(std::move(message)); }
  bool fail_after_object(std::string message) { return fail_at_value(std::move(message)); }
  bool fail_invalid_length(std::size_t count, std::string_view expected) {
    return fail_at_value("invalid length " + std::to_string(count) + ", expected " + std::string(expected));
  }

  bool failed() const { return failed_; }
  const std::string& error() const { return error_; }
  // Moves the message out but leaves failed_ set, so finish still gives false.
  Error take_error() { return Error{std::move(error_)}; }

  static constexpr bool kReportsDuplicates = false;

 private:
  const Value* current_;
  bool failed_ = false;
  std::string error_;
};

}  // namespace orbanite::json
