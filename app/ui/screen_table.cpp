/*
 * A single compile-time table ties each screen to its frame, its draw function and, where it has
 * one, its menu entry. The compiler checks the table against kAllScreens and derives the flat
 * kMenu array from it. At run time screen_row scans the table, screen_frame returns the frame of
 * the row found, and menu_entries gives a view of kMenu. Nothing here changes after compilation,
 * so the returned references and spans stay valid for the whole run.
 */
#include "app/ui/screen_table.h"

#include <array>
#include <cstddef>

#include "app/texts/navigation_texts.h"
#include "app/ui/screens.h"

namespace orbanite::app::ui {
namespace {

// The screens that draw without the GUI context.
template <void (*Draw)(WalletApp&, const Style&)>
void without_gui(WalletApp& app, const Style& style, const GuiContext&) {
  // Draw is a template argument, so each use becomes a plain function that fits the DrawScreen
  // pointer.
  Draw(app, style);
}

// Every screen once, in the order of the menu's entries.
constexpr ScreenRow kScreens[] = {
    {Screen::Dashboard, {0.05f, 5, 12}, dashboard_screen,
     MenuItem{texts::kMenuWallets, MenuAction::RefreshWallet, false}},
    {Screen::VaultPicker, {0.20f, 30, 12}, without_gui<vault_picker_screen>,
     MenuItem{texts::kMenuSwitchWallet, MenuAction::CloseWallet, false}},
    {Screen::Send, {0.15f, 25, 12}, send_screen, MenuItem{texts::kMenuSend, MenuAction::None, false}},
    {Screen::History, {0.10f, 20, 12}, history_screen,
     MenuItem{texts::kMenuHistory, MenuAction::RefreshHistoryWhenEmpty, false}},
    {Screen::Dex, {0.05f, 20, 12}, dex_screen, MenuItem{texts::kMenuDex, MenuAction::None, false}},
    {Screen::Lottery, {0.15f, 25, 12}, lottery_screen, MenuItem{texts::kMenuLottery, MenuAction::None, false}},
    {Screen::Messages, {0.10f, 20, 12}, messages_screen,
     MenuItem{texts::kMenuMessages, MenuAction::RefreshInbox, false}},
    {Screen::Sequencers, {0.10f, 20, 12}, sequencers_screen,
     MenuItem{texts::kMenuSequencers, MenuAction::None, false}},
    {Screen::Bridge, {0.15f, 25, 12}, bridge_screen, MenuItem{texts::kMenuBridge, MenuAction::None, false}},
    {Screen::NameRegistry, {0.10f, 20, 12}, name_registry_screen,
     MenuItem{texts::kMenuNames, MenuAction::None, false}},
    {Screen::Settings, {0.15f, 20, 10}, without_gui<settings_screen>,
     MenuItem{texts::kMenuSettings, MenuAction::None, true}},
    {Screen::Unlock, {0.65f, 20, 10}, without_gui<unlock_screen>,
     MenuItem{texts::kMenuLock, MenuAction::CloseWallet, false}},
    {Screen::Welcome, {0.35f, 25, 12}, without_gui<welcome_screen>, std::nullopt},
};

// Each screen has exactly one row.
constexpr bool each_screen_once() {
  if (std::size(kScreens) != kScreenCount) return false;
  for (Screen screen : kAllScreens) {
    std::size_t rows = 0;
    for (const ScreenRow& row : kScreens) rows += row.screen == screen;
    if (rows != 1) return false;
  }
  return true;
}
// Evaluated while compiling: a value in kAllScreens without a row, or with two, stops the build
// instead of reaching the fallback in screen_row.
static_assert(each_screen_once(), "every screen is registered once in kScreens");

// The std::array below needs its size as a constant, so the entries are counted first: thirteen
// rows less Welcome, which holds std::nullopt, give 12.
constexpr std::size_t menu_size() {
  std::size_t count = 0;
  for (const ScreenRow& row : kScreens) count += row.menu.has_value();
  return count;
}

constexpr auto kMenu = [] {
  std::array<MenuEntry, menu_size()> entries{};
  std::size_t at = 0;
  for (const ScreenRow& row : kScreens) {
    // `at` advances only for rows that have an entry, so no gap is left for Welcome and the menu
    // keeps the table's order.
    if (row.menu) entries[at++] = MenuEntry{row.menu->label, row.screen, row.menu->action, row.menu->separator_before};
  }
  return entries;
}();

}  // namespace

const ScreenRow& screen_row(Screen screen) {
  for (const ScreenRow& row : kScreens) {
    if (row.screen == screen) return row;
  }
  return kScreens[0];  // not reached: every screen has its row
}

ScreenFrame screen_frame(Screen screen) { return screen_row(screen).frame; }

}  // namespace orbanite::app::ui

namespace orbanite::app {

std::span<const MenuEntry> menu_entries() { return ui::kMenu; }

}  // namespace orbanite::app
