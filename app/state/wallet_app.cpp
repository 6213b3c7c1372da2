#include "app/state/wallet_app.h"

#include "app/texts/frame_texts.h"

namespace orbanite::app {
namespace {

template <typename T>
void drop(T& value) {
  T empty{};
  std::swap(value, empty);
}

void wipe(std::string& text) {
  secure_wipe(text.data(), text.size());
  text.clear();
}

}  // namespace

WalletApp::WalletApp() : WalletApp(make_ui_channel()) {}

WalletApp::WalletApp(std::pair<UiSender, UiReceiver> channel)
    : ui_sender(std::move(channel.first)), ui_receiver(std::move(channel.second)) {}

void forget_revealed_phrase(WalletApp& app) {
  app.revealed_phrase.wipe();
  app.seed_revealed = false;
  app.show_seed_window = false;
}

void change_screen(WalletApp& app, Screen next) {
  if (app.screen == Screen::Settings && next != Screen::Settings) forget_revealed_phrase(app);
  app.screen = next;
}

void close_wallet(WalletApp& app) {
  app.wallet_keys.reset();  // WalletKeys wipes its texts
  app.password_input.wipe();
  app.password_confirm.wipe();
  app.restore_phrase.wipe();
  forget_revealed_phrase(app);
  if (app.status_line.starts_with(texts::kSeedHandBack)) wipe(app.status_line);
  for (auto& [hash, secret] : app.swap_secrets) wipe(secret);
  drop(app.swap_secrets);
  drop(app.completed_swaps);
  drop(app.history);
  drop(app.inbox);
  drop(app.order_book);
  drop(app.my_swaps);
  app.l1_balance = 0;
  app.l2_balance = 0;
  app.btc_balance = 0;
  app.ons_balance = 0;
  drop(app.receive_uri);
  drop(app.receive_amount);
  app.show_payment_qr = false;
  drop(app.document_name);
  drop(app.document_hash);
  drop(app.l2_status_text);
  drop(app.domain_check_text);
  // Results still on their way belong to the closed wallet: dropping the
  // receiver makes their senders fail.
  auto [sender, receiver] = make_ui_channel();
  app.ui_sender = std::move(sender);
  app.ui_receiver = std::move(receiver);
}

}  // namespace orbanite::app
