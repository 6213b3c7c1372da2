/*
 * Builds the two memo plaintexts on one shared head, the first field and the random value in hex,
 * each closed by a bar; a value memo then appends its blinding list, a message memo its tag and
 * content.
 */
#include "operations/pipeline/output_memo.h"

#include <string>

#include "primitives/common/encoding.h"
#include "primitives/json/writer.h"
#include "primitives/precondition.h"

namespace orbanite::ops {
namespace {

SecretString memo_head(std::string_view first_field, ByteView random32) {
  require(random32.size() == kOutputRandomBytes, "an output's random value is 32 bytes");
  std::string text;
  // Room for the field, two bars and 64 hex digits: "1000" needs 4 + 2 + 64 = 70 bytes.
  text.reserve(first_field.size() + 2 + 2 * kOutputRandomBytes);
  text += first_field;
  text += '|';
  text += hex_encode(random32);
  text += '|';
  SecretString head;
  head.mutable_str() = std::move(text);
  return head;
}

}  // namespace

SecretString write_value_memo(Amount amount, ByteView random32, std::span<const std::uint64_t> blinding) {
  require(blinding.size() == lattice::kLweDimension, "a value memo carries a 1024-word blinding");
  SecretString head = memo_head(std::to_string(amount.units()), random32);
  // The writer continues after the head in its buffer; the list is about
  // 21 kB, written once into the text that is handed out.
  json::Writer writer(std::move(head.mutable_str()));
  json::write_u64_list(writer, blinding);
  SecretString memo;
  memo.mutable_str() = std::move(writer).finish();
  return memo;
}

SecretString write_message_memo(ByteView random32, std::string_view kind, std::string_view content) {
  // The amount field is fixed at 0, giving "0|", the hex, then for example "|MSG:hello".
  SecretString memo = memo_head("0", random32);
  memo.mutable_str() += kind;
  memo.mutable_str() += ':';
  memo.mutable_str() += content;
  return memo;
}

}  // namespace orbanite::ops
