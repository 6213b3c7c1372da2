// The UI channel: every task and blocking job reports through a clone of the
// sender; the frame update drains the receiver once per frame without
// waiting. The capacity bounds how far tasks can run ahead of the interface.
#pragma once

#include <cstddef>
#include <utility>

#include "wallet/runtime/channel.h"
#include "wallet/ui/ui_message.h"

namespace orbanite {

inline constexpr std::size_t kUiChannelCapacity = 100;

using UiSender = Sender<UiMessage>;
using UiReceiver = Receiver<UiMessage>;

inline std::pair<UiSender, UiReceiver> make_ui_channel() { return make_channel<UiMessage>(kUiChannelCapacity); }

}  // namespace orbanite
