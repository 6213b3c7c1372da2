// One frame of the application: theme, periodic refresh, repaint request,
// the UI channel drained, then the two panels.
#pragma once

#include "app/gui/app_hooks.h"
#include "app/state/wallet_app.h"

namespace orbanite::app {

void frame_update(WalletApp& app, const GuiContext& gui, gui::PlatformFrame& frame);

}  // namespace orbanite::app
