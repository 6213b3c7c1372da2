#include "app/state/wallet_app.h"

#include <memory>

#include "wallet/files/wallet_list.h"

namespace orbanite::app {

WalletApp::WalletApp() : WalletApp(make_ui_channel()) {}

WalletApp::WalletApp(std::pair<UiSender, UiReceiver> channel)
    : ui_sender(std::move(channel.first)), ui_receiver(std::move(channel.second)) {}

KeyCursorHandle key_cursor(WalletApp& app, std::string_view wallet) {
  auto found = app.key_cursors.find(wallet);
  if (found != app.key_cursors.end()) return found->second;
  auto cursor = std::make_shared<OneTimeKeyCursor>(std::string(wallet));
  app.key_cursors.emplace(std::string(wallet), cursor);
  return cursor;
}

void forget_revealed_phrase(WalletApp& app) {
  app.session.revealed_phrase.wipe();
  app.session.seed_revealed = false;
  app.session.show_seed_window = false;
}

void reload_wallet_names(WalletApp& app) { app.wallet_names = list_wallets(); }

void change_screen(WalletApp& app, Screen next) {
  if (app.screen == Screen::Settings && next != Screen::Settings) forget_revealed_phrase(app);
  if (next == Screen::VaultPicker && app.screen != Screen::VaultPicker) reload_wallet_names(app);
  app.screen = next;
}

void close_wallet(WalletApp& app) {
  // The keys, the revealed phrase and the swap secrets wipe themselves as
  // the old session goes.
  app.session = WalletSession{};
  app.password_input.wipe();
  app.password_confirm.wipe();
  app.restore_phrase.wipe();
  // Results still on their way belong to the closed wallet: dropping the
  // receiver makes their senders fail.
  auto [sender, receiver] = make_ui_channel();
  app.ui_sender = std::move(sender);
  app.ui_receiver = std::move(receiver);
}

}  // namespace orbanite::app
