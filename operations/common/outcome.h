// What a ledger operation gives back: success or failure, the French text
// the screen shows as it stands, and, for an operation that signed with a
// one-time key, the next free WOTS index as a typed value. The interface
// learns success and the index from these fields, never by reading the text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "wallet/ui/ui_message.h"

namespace orbanite::ops {

struct Outcome {
  bool succeeded = false;
  std::string text;
  std::optional<std::uint32_t> next_wots_index;

  static Outcome success(std::string text, std::optional<std::uint32_t> next_wots_index = std::nullopt) {
    return Outcome{true, std::move(text), next_wots_index};
  }
  static Outcome failure(std::string text, std::optional<std::uint32_t> next_wots_index = std::nullopt) {
    // A failure after the key was burned still moves the held index past it.
    return Outcome{false, std::move(text), next_wots_index};
  }
};

// The message that carries the outcome to the interface.
inline UiMessage outcome_message(Outcome outcome) {
  if (outcome.succeeded) return UiMessage::Success{std::move(outcome.text), outcome.next_wots_index};
  return UiMessage::Failure{std::move(outcome.text), outcome.next_wots_index};
}

}  // namespace orbanite::ops
