/*
 * Holds the menu as one table and carries out the entry that was chosen. Drawing code can walk the
 * table and hand an entry back, so a new entry needs just a row, unless it calls for a new action.
 * The screen changes first, then the action runs.
 */
#include "app/state/navigation.h"

#include "app/state/refresh.h"
#include "app/texts/navigation_texts.h"

namespace orbanite::app {
namespace {

// Each row gives label, target screen, action and whether a separator stands above it. Switching
// wallets and locking share one action and differ in the screen they lead to.
constexpr MenuEntry kEntries[] = {
    {texts::kMenuWallets, Screen::Dashboard, MenuAction::RefreshWallet, false},
    {texts::kMenuSwitchWallet, Screen::VaultPicker, MenuAction::CloseWallet, false},
    {texts::kMenuSend, Screen::Send, MenuAction::None, false},
    {texts::kMenuHistory, Screen::History, MenuAction::RefreshHistoryWhenEmpty, false},
    {texts::kMenuDex, Screen::Dex, MenuAction::None, false},
    {texts::kMenuLottery, Screen::Lottery, MenuAction::None, false},
    {texts::kMenuMessages, Screen::Messages, MenuAction::RefreshInbox, false},
    {texts::kMenuSequencers, Screen::Sequencers, MenuAction::None, false},
    {texts::kMenuBridge, Screen::Bridge, MenuAction::None, false},
    {texts::kMenuNames, Screen::NameRegistry, MenuAction::None, false},
    {texts::kMenuSettings, Screen::Settings, MenuAction::None, true},
    {texts::kMenuLock, Screen::Unlock, MenuAction::CloseWallet, false},
};

}  // namespace

// The table has static storage, so the span stays valid for the whole run.
std::span<const MenuEntry> menu_entries() { return kEntries; }

void choose_menu_entry(WalletApp& app, const MenuEntry& entry, const GuiContext& gui) {
  change_screen(app, entry.screen);
  switch (entry.action) {
    case MenuAction::None:
      break;
    case MenuAction::RefreshWallet:
      refresh_wallet(app, gui);
      break;
    case MenuAction::RefreshHistoryWhenEmpty:
      // A history already held is shown as it is; only an empty one is fetched.
      if (app.session.history.empty()) refresh_history(app, gui);
      break;
    case MenuAction::RefreshInbox:
      refresh_inbox(app, gui);
      break;
    case MenuAction::CloseWallet:
      close_wallet(app);
      break;
  }
}

}  // namespace orbanite::app
