// The application state: everything the interface shows and everything the
// user has typed. Only the main thread touches it.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <map>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/state/screen.h"
#include "app/state/status_line.h"
#include "app/state/task_launcher.h"
#include "wallet/keys/one_time_key_cursor.h"
#include "primitives/common/bytes.h"
#include "primitives/records/transaction_type.h"
#include "primitives/records/wallet_records.h"
#include "wallet/runtime/gui_context.h"
#include "wallet/ui/ui_channel.h"
#include "wallet/ui/ui_message.h"

namespace orbanite::app {

using MonotonicClock = std::chrono::steady_clock;

// What the send screen pays with.
enum class SendAsset : std::uint8_t { kOrba, kBtc };
// The side of the order being entered on the DEX screen.
enum class DexSide : std::uint8_t { kBuy, kSell };
// The three tabs of the messages screen.
enum class MessagesTab : std::uint8_t { kInbox, kSend, kNotary };
// The welcome screen's sub-views.
enum class WelcomeView : std::uint8_t { kChoice = 0, kCreate = 1, kRestore = 2 };

// A swap's HTLC lock while its task runs: the task raises `locked` when the
// lock was accepted, before its result message is sent.
struct SwapLockWatch {
  std::string htlc_hash;
  std::shared_ptr<std::atomic<bool>> locked;
};

// Everything that belongs to the open wallet. Lock and switch replace it
// whole, so nothing typed or shown for one wallet survives into the next.
struct WalletSession {
  std::optional<WalletKeys> wallet_keys;
  SecretString revealed_phrase;
  std::string receive_uri;
  std::string receive_amount;
  std::string send_recipient;
  std::string send_amount;
  SendAsset send_asset = SendAsset::kOrba;
  std::vector<HistoryEntry> history;
  std::string history_network = "L1";
  std::string order_amount_input;
  std::string order_price_input;
  DexSide dex_side = DexSide::kBuy;
  std::vector<Order> order_book;
  std::vector<SwapContract> my_swaps;
  SwapSecrets swap_secrets;
  std::set<std::string> completed_swaps;
  // The HTLC lock on its way (a lock of either side), and the swaps this
  // session has locked: a swap is locked once.
  std::optional<SwapLockWatch> lock_in_flight;
  std::set<std::string, std::less<>> locked_swaps;
  std::vector<InboxItem> inbox;
  MessagesTab messages_tab = MessagesTab::kInbox;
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
  // The newest check of the domain field: its number, and when it is due
  // (400 ms after the last edit; none once started). Only the answer that
  // carries the newest number is shown.
  std::uint64_t domain_check_serial = 0;
  std::optional<MonotonicClock::time_point> domain_check_due;
  double l1_balance = 0;
  double l2_balance = 0;
  double btc_balance = 0;
  double ons_balance = 0;
  bool seed_revealed = false;
  bool show_seed_window = false;
  bool show_payment_qr = false;
  bool send_from_l2 = false;
  bool send_to_l2 = false;
  bool message_on_l2 = true;
  bool notary_on_l2 = true;
};

struct WalletApp {
  WalletApp();  // a fresh UI channel, every default; no launcher
  explicit WalletApp(std::pair<UiSender, UiReceiver> channel);
  WalletApp(WalletApp&&) = default;
  WalletApp& operator=(WalletApp&&) = default;

  WalletSession session;
  std::string new_wallet_alias;
  SecretString password_input;
  SecretString password_confirm;
  SecretString restore_phrase;
  StatusLine status_line;
  UiSender ui_sender;
  UiReceiver ui_receiver;
  std::optional<MonotonicClock::time_point> last_refresh;
  double coin_price_usd = 0;
  double btc_price_usd = 0;
  std::uint64_t supply = 0;
  std::uint64_t jackpot = 0;
  std::uint64_t chain_height = 0;
  bool sync_busy = false;
  bool dark_mode = true;
  bool history_busy = false;
  bool dex_busy = false;
  bool inbox_busy = false;
  WelcomeView welcome_view = WelcomeView::kChoice;
  Screen screen = Screen::VaultPicker;

  // The wallets found on disk, read when the picker opens and after a
  // change, never on every frame.
  std::vector<std::string> wallet_names;
  // The wallet whose deletion waits for its confirming second click.
  std::optional<std::string> deletion_armed;

  // Not part of what the screens show: where jobs are started, the end
  // signal of the job running on each slot, and each wallet's one-time key
  // cursor (kept across lock and unlock, so a spend still running for a
  // wallet and one started after reopening it share one spend lock).
  TaskLauncher* tasks = nullptr;
  JobSlots jobs;
  std::map<std::string, KeyCursorHandle, std::less<>> key_cursors;
};

// The cursor of `wallet`, made on first use.
KeyCursorHandle key_cursor(WalletApp& app, std::string_view wallet);

// Reads the wallets found on disk (legacy files migrated first) into
// `wallet_names`.
void reload_wallet_names(WalletApp& app);

// Moves to `next`; opening the picker reads the wallet list again. Leaving the settings screen forgets the revealed phrase:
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
