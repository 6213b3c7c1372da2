// The text of a refusal built from a remote party's answer: a fixed French
// prefix ending in ": " and what the answer said.
#pragma once

#include <string>
#include <string_view>

namespace orbanite {

// `prefix` followed by the answer's body as it stands, or by "HTTP {status}"
// when the body is empty (a bare 404, a body cut short): a refusal never
// ends on nothing.
inline std::string refusal_text(std::string_view prefix, std::string_view body, long status) {
  std::string text(prefix);
  if (body.empty()) {
    text += "HTTP ";
    text += std::to_string(status);
  } else {
    text += body;
  }
  return text;
}

}  // namespace orbanite
