/*
 * Reduces the node's answer to the strings that can stand in a ring: the array is parsed whole,
 * then each text must pass the form test before it is copied out.
 */
#include "operations/pipeline/decoys.h"

#include "primitives/json/reader.h"
#include "primitives/wots/wots.h"

namespace orbanite::ops {
namespace {

bool is_lower_hex(std::string_view text) {
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

bool is_wots_public_key_text(std::string_view text) {
  constexpr std::size_t kPepperDigits = 2 * kWotsPepperSize;
  // The size test must come first: it keeps the index and both substr calls in range, with the bar
  // at 64 and the digest from 65.
  return text.size() == kWotsPublicKeyTextSize && text[kPepperDigits] == '_' &&
         is_lower_hex(text.substr(0, kPepperDigits)) && is_lower_hex(text.substr(kPepperDigits + 1));
}

std::vector<std::string> read_decoys(std::string_view answer) {
  std::vector<std::string> decoys;
  Result<std::vector<json::Value>> elements = json::read_json_array(answer);
  if (!elements.ok()) return decoys;
  for (const json::Value& element : *elements) {
    const std::optional<std::string_view> text = element.get_text();
    if (text && is_wots_public_key_text(*text)) decoys.emplace_back(*text);
  }
  return decoys;
}

}  // namespace orbanite::ops
