#include "wallet/status/status_text.h"

namespace orbanite {

StatusTextCell& STATUS_TEXT() {
  static StatusTextCell* const cell = new StatusTextCell();
  return *cell;
}

void set_status_text(std::string_view text) {
  // Copy outside the lock: a failed allocation must not poison the line.
  std::string copy(text);
  STATUS_TEXT().write([&](std::string& value, bool poisoned) {
    if (!poisoned) value.swap(copy);
  });
}

std::string get_status_text() {
  return STATUS_TEXT().read([](const std::string& value, bool poisoned) {
    return poisoned ? std::string() : value;
  });
}

}  // namespace orbanite
