// What the two record sources (JSON text, generic value) tell the readers
// about the next value.
#pragma once

#include <cstdint>
#include <string>

#include "primitives/json/value.h"

namespace orbanite::json {

// The kind of the next value; Error when the text is not JSON there.
enum class Token : std::uint8_t { Null, Bool, Number, String, Array, Object, Error };

// A number as read: exact integers apart from doubles.
struct Number {
  Kind kind = Kind::Unsigned;  // Unsigned, Signed or Double
  std::uint64_t unsigned_value = 0;
  std::int64_t signed_value = 0;
  double double_value = 0.0;
};

// The wording of a found value in "invalid type: {}, expected {}" and
// "invalid value: {}, expected {}".
std::string describe_number(const Number& number);
std::string describe_text(std::string_view text);
std::string describe_value(const Value& value);

}  // namespace orbanite::json
