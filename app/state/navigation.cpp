/*
 * Carries out a menu choice: the screen changes first, then the entry's extra action, if it has
 * one, runs.
 */
#include "app/state/navigation.h"

#include "app/state/refresh.h"

namespace orbanite::app {

void choose_menu_entry(WalletApp& app, const MenuEntry& entry, const GuiContext& gui) {
  change_screen(app, entry.screen);
  switch (entry.action) {
    case MenuAction::None:
      break;
    case MenuAction::RefreshWallet:
      refresh_wallet(app, gui);
      break;
    case MenuAction::RefreshHistoryWhenEmpty:
      // History already held is kept, so reopening the screen starts no job.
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
