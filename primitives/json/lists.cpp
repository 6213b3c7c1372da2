/*
 * Reads a whole JSON text as a list or an optional text. The typed readers leave the work to
 * decode, while read_json_array drives a TextReader itself and gives generic values.
 */
#include <utility>

#include "primitives/json/reader.h"
#include "primitives/json/record.h"

namespace orbanite::json {

Result<std::vector<Value>> read_json_array(std::string_view text) {
  TextReader reader(text);
  Token token = reader.peek();
  // peek consumes nothing, so a wrong type is reported at the value itself; the fault stays set
  // for the failed() test below.
  if (token != Token::Error && token != Token::Array) reader.fail_invalid_type("a sequence");
  Value array;
  if (reader.failed() || !reader.read_value(array) || !reader.finish()) return reader.take_error();
  std::vector<Value> values;
  values.reserve(array.size());
  for (Value& element : array.elements()) values.push_back(std::move(element));
  return Result<std::vector<Value>>(std::move(values));
}

Result<std::vector<std::string>> read_text_list(std::string_view text) {
  return decode<std::vector<std::string>>(text);
}

Result<std::vector<std::uint64_t>> read_u64_list(std::string_view text) {
  return decode<std::vector<std::uint64_t>>(text);
}

Result<std::optional<std::string>> read_optional_text(std::string_view text) {
  return decode<std::optional<std::string>>(text);
}

}  // namespace orbanite::json
