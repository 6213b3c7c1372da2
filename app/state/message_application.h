// Applying the results that come back over the UI channel.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "app/state/wallet_app.h"

namespace orbanite::app {

// Applies one message to the state, moving its payload in.
void apply_message(WalletApp& app, UiMessage message, const GuiContext& gui);

// Takes every pending message without waiting and applies each in arrival
// order. A message whose application throws is skipped (and reported on
// standard error); the others are still applied. A refresh that ended
// without its result message has its busy flag cleared afterwards, and
// every slot whose job ended is freed.
void drain_ui_channel(WalletApp& app, const GuiContext& gui);

}  // namespace orbanite::app
