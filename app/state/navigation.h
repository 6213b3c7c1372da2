// The navigation menu's entries and what choosing one does to the state.
#pragma once

#include <span>
#include <string_view>

#include "app/state/wallet_app.h"

namespace orbanite::app {

enum class MenuAction {
  None,
  RefreshWallet,
  RefreshHistoryWhenEmpty,
  RefreshInbox,
  CloseWallet,  // lock, or switch to another wallet
};

struct MenuEntry {
  std::string_view label;
  Screen screen;
  MenuAction action;
  bool separator_before;
};

// The twelve entries, top to bottom (registered with their screens in
// app/ui/screen_table.cpp).
std::span<const MenuEntry> menu_entries();

// Moves to the entry's screen and does its extra work.
void choose_menu_entry(WalletApp& app, const MenuEntry& entry, const GuiContext& gui);

}  // namespace orbanite::app
