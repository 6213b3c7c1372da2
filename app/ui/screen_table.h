// Where every screen is registered, once: its frame, its drawing and its
// navigation-menu entry. The router, the menu and the list of screens all
// read this table.
#pragma once

#include <optional>
#include <string_view>

#include "app/state/navigation.h"
#include "app/state/wallet_app.h"
#include "app/ui/widgets.h"
#include "wallet/runtime/gui_context.h"

namespace orbanite::app::ui {

// Where the router places a screen: its top space (times the panel's
// height), and its frame's inner margin and corner radius, in points.
struct ScreenFrame {
  float top_factor;
  float margin;
  float radius;
};

// A screen's navigation-menu entry.
struct MenuItem {
  std::string_view label;
  MenuAction action;
  bool separator_before;
};

using DrawScreen = void (*)(WalletApp&, const Style&, const GuiContext&);

struct ScreenRow {
  Screen screen;
  ScreenFrame frame;
  DrawScreen draw;
  std::optional<MenuItem> menu;  // none: the screen is not in the menu
};

// The row of `screen`.
const ScreenRow& screen_row(Screen screen);

}  // namespace orbanite::app::ui
