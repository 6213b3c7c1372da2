// The application state: everything the interface shows and everything the
// user has typed. Only the main thread touches it.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/state/screen.h"
#include "app/state/task_launcher.h"
#include "primitives/common/bytes.h"
#include "primitives/records/transaction_type.h"
#include "primitives/records/wallet_records.h"
#include "wallet/ui/ui_channel.h"
#include "wallet/ui/ui_message.h"

namespace orbanite::app {

using MonotonicClock = std::chrono::steady_clock;

struct WalletApp {
  WalletApp();  // a fresh UI channel, every default; no launcher
  explicit WalletApp(std::pair<UiSender, UiReceiver> channel);
  WalletApp(WalletApp&&) = default;
  WalletApp& operator=(WalletApp&&) = default;

  std::string new_wallet_alias;
  std::optional<WalletKeys> wallet_keys;
  SecretString password_input;
  SecretString password_confirm;
  SecretString restore_phrase;
  SecretString revealed_phrase;
  std::string receive_uri;
  std::string receive_amount;
  std::string send_recipient;
  std::string send_amount;
  std::string send_asset = "ORBA";
  std::vector<HistoryEntry> history;
  std::string history_network = "L1";
  std::string order_amount_input;
  std::string order_price_input;
  std::string dex_side = "buy";
  std::vector<Order> order_book;
  std::vector<SwapContract> my_swaps;
  SwapSecrets swap_secrets;
  std::set<std::string> completed_swaps;
  std::vector<InboxItem> inbox;
  std::string messages_tab = "inbox";
  std::string message_recipient;
  std::string message_text;
  std::string document_name;
  std::string document_hash;
  std::string l2_chain_name;
  std::string stake_amount;
  std::string sequencer_key_input;
  std::string l2_status_text;
  std::string bridge_network;
  std::string bridge_recipient;
  std::string bridge_amount;
  std::string ons_record_kind = "wallet";
  std::string domain_input;
  std::string relay_address_input;
  std::string relay_key_input;
  std::string domain_amount = "0.0000015";
  std::string domain_check_text;
  std::string status_line;
  UiSender ui_sender;
  UiReceiver ui_receiver;
  std::optional<MonotonicClock::time_point> last_refresh;
  double l1_balance = 0;
  double l2_balance = 0;
  double btc_balance = 0;
  double ons_balance = 0;
  double coin_price_usd = 0;
  double btc_price_usd = 0;
  std::uint64_t supply = 0;
  std::uint64_t jackpot = 0;
  std::uint64_t chain_height = 0;
  bool sync_busy = false;
  bool seed_revealed = false;
  bool show_seed_window = false;
  bool show_payment_qr = false;
  bool dark_mode = true;
  bool send_from_l2 = false;
  bool send_to_l2 = false;
  bool history_busy = false;
  bool dex_busy = false;
  bool inbox_busy = false;
  bool message_on_l2 = true;
  bool notary_on_l2 = true;
  std::uint8_t welcome_view = 0;
  Screen screen = Screen::VaultPicker;

  // Not part of what the screens show: where tasks are started, and the end
  // signal of the refresh each busy flag waits for.
  TaskLauncher* tasks = nullptr;
  TaskEndHandle sync_task;
  TaskEndHandle history_task;
  TaskEndHandle dex_task;
  TaskEndHandle inbox_task;
};

// Moves to `next`. Leaving the settings screen forgets the revealed phrase:
// the words are in the state only while that screen shows them.
void change_screen(WalletApp& app, Screen next);

// Hides the revealed phrase and wipes it.
void forget_revealed_phrase(WalletApp& app);

// Closes the open wallet (lock, or switch to another wallet): the keys and
// every typed secret are wiped, the previous wallet's balances, lists,
// swaps and secrets are dropped, and a new UI channel replaces the old one,
// so that results of tasks started for that wallet find no receiver and
// are lost. A refresh still running keeps its busy flag until it ends.
void close_wallet(WalletApp& app);

}  // namespace orbanite::app
