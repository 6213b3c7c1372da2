// Applying the results that come back over the UI channel.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "app/state/wallet_app.h"

namespace orbanite::app {

// The next WOTS index handed back by a success text: the text after its
// last ':' once "Nouvel index WOTS :" occurs in it, read as a decimal u32
// (white space around it, one optional '+'). Empty when there is none.
std::optional<std::uint32_t> wots_index_from_success(std::string_view text);

// Applies one message to the state, moving its payload in.
void apply_message(WalletApp& app, UiMessage message, const GuiContext& gui);

// Takes every pending message without waiting and applies each in arrival
// order. A message whose application throws is skipped (and reported on
// standard error); the others are still applied. A refresh that ended
// without its result message has its busy flag cleared afterwards.
void drain_ui_channel(WalletApp& app, const GuiContext& gui);

}  // namespace orbanite::app
