// The one process-wide progress line. Tasks write short progress texts into
// it; the dashboard reads it every frame. Each access holds the lock only for
// one copy, never across a wait.
#pragma once

#include <string>
#include <string_view>

#include "wallet/status/poisonable.h"

namespace orbanite {

using StatusTextCell = PoisonableCell<std::string>;

// Created empty on first use and never destroyed, so tasks still running at
// process exit cannot touch a destroyed lock.
StatusTextCell& STATUS_TEXT();

// Replaces the text with a copy of `text`. Does nothing once the lock is
// poisoned.
void set_status_text(std::string_view text);

// A copy of the text; the empty text once the lock is poisoned.
std::string get_status_text();

}  // namespace orbanite
