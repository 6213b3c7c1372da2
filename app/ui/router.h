// The top bar with the navigation menu, and the central panel: background
// picture, the current screen in its frame, and the modal windows.
#pragma once

#include "app/gui/app_hooks.h"
#include "app/state/wallet_app.h"
#include "app/ui/screen_table.h"
#include "app/ui/widgets.h"

namespace orbanite::app::ui {

// Where the router places `screen` (its row of the screen table).
ScreenFrame screen_frame(Screen screen);

void top_panel(WalletApp& app, const Style& style, const GuiContext& gui);
void top_bar(WalletApp& app, const Style& style, const GuiContext& gui);
void navigation_menu(WalletApp& app, const GuiContext& gui);
void screen_router(WalletApp& app, const Style& style, const GuiContext& gui, const gui::Texture& background);

// Both panels over the whole display: the top panel, then the central one.
void draw_panels(WalletApp& app, const Style& style, const GuiContext& gui, const gui::Texture& background);

}  // namespace orbanite::app::ui
