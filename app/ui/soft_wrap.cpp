#include "app/ui/soft_wrap.h"

#include <algorithm>

namespace orbanite::app::ui {

SecretString soft_wrapped(std::string_view text, float width, const TextWidth& measure) {
  SecretString shown;
  std::string& out = shown.mutable_str();
  out.reserve(text.size());
  out.assign(text);
  constexpr std::size_t kNone = std::string_view::npos;
  std::size_t line_begin = 0;
  std::size_t last_space = kNone;
  // At each space and at the end, the line so far either fits or is broken
  // at the space before its last word: that word then begins the next line.
  const auto close_word = [&](std::size_t end) {
    if (last_space != kNone && measure(std::string_view(out).substr(line_begin, end - line_begin)) > width) {
      out[last_space] = '\n';
      line_begin = last_space + 1;
    }
  };
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\n') {
      line_begin = i + 1;
      last_space = kNone;
    } else if (out[i] == ' ') {
      close_word(i);
      last_space = i;
    }
  }
  close_word(out.size());
  return shown;
}

SecretString text_after_edit(std::string_view before, std::string_view before_shown, std::string_view after_shown) {
  // Both shown forms have the text's length, so the edit is the run between
  // their longest common head and tail.
  const std::size_t shorter = std::min(before_shown.size(), after_shown.size());
  std::size_t head = 0;
  while (head < shorter && before_shown[head] == after_shown[head]) ++head;
  std::size_t tail = 0;
  while (tail < shorter - head && before_shown[before_shown.size() - 1 - tail] == after_shown[after_shown.size() - 1 - tail])
    ++tail;
  SecretString text;
  std::string& out = text.mutable_str();
  out.reserve(after_shown.size());
  out.append(before.substr(0, head));
  out.append(after_shown.substr(head, after_shown.size() - head - tail));
  out.append(before.substr(before.size() - tail));
  return text;
}

}  // namespace orbanite::app::ui
