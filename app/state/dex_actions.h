// What the DEX screen's controls do, apart from the drawing: the checks of
// the order entry, the buy order's swap secret, and the tasks of the order
// book and of the swaps' HTLCs, each on its own slot so a button waits for
// its running task's result.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/state/wallet_app.h"
#include "operations/common/outcome.h"
#include "primitives/records/transaction_type.h"
#include "wallet/runtime/gui_context.h"

namespace orbanite::app {

// A new swap secret: 32 random bytes and their SHA-256, both as 64
// lowercase hex digits.
struct NewSwapSecret {
  std::string htlc_hash;
  SecretString secret;
};
NewSwapSecret draw_swap_secret();

// "🚀 Soumettre l'ordre au réseau" is usable: no order on its way.
bool order_submit_enabled(const WalletApp& app);
// The press: the fields checked, a buy order's secret saved to the wallet's
// swap-secrets file, then the order task. Nothing is posted when the secret
// could not be saved.
void submit_order(WalletApp& app, const GuiContext& gui);

// The wallet's part in a swap: the buyer when the swap's buyer_orba_address
// is the wallet's, the seller when its seller_orba_address is; no part
// without open keys or when neither is the wallet's.
enum class SwapRole : std::uint8_t { kNone, kBuyer, kSeller };
SwapRole swap_role(const SwapContract& swap, const std::optional<WalletKeys>& keys);

// "🗑" is drawn on the orders of the open wallet.
bool is_own_order(const Order& order, const std::optional<WalletKeys>& keys);
bool cancel_enabled(const WalletApp& app);
void cancel_order(WalletApp& app, const GuiContext& gui, const Order& order);

// A lock button is usable while no lock runs and the swap was not locked
// yet. Call settle_swap_locks first in the frame.
bool lock_enabled(const WalletApp& app, std::string_view htlc_hash);
// Takes in the end of the lock that was on its way.
void settle_swap_locks(WalletApp& app);
void lock_btc(WalletApp& app, const GuiContext& gui, const SwapContract& swap);

// The seller's ORBA lock. `OrbaLockStart` makes, on the main thread, the
// run of the lock task from what the swap gives; the run then goes off the
// main thread. An empty start leaves the seller's lock button disabled.
struct OrbaLockRequest {
  std::string buyer_orba_address;
  std::string htlc_hash;
  // The swap's amount to the flame: a float of ORBA would lock one flame
  // less for some amounts, and the buyer's claim would fail.
  std::uint64_t orba_amount_flames = 0;
};
using OrbaLockRun = std::function<ops::Outcome()>;
using OrbaLockStart = std::function<OrbaLockRun(WalletApp&, OrbaLockRequest)>;
// The start the screen uses.
OrbaLockStart orba_lock_start();
bool orba_lock_enabled(const WalletApp& app, std::string_view htlc_hash, const OrbaLockStart& start);
void lock_orba(WalletApp& app, const GuiContext& gui, const SwapContract& swap, const OrbaLockStart& start);

bool refund_enabled(const WalletApp& app);
void refund_orba(WalletApp& app, const GuiContext& gui, const SwapContract& swap);

// The texts of the screen's figures, the same in every locale.
std::string orba_short_text(double amount);              // "❌ Solde ORBA insuffisant. Requis : {:.3} ORBA"
std::string swap_orba_text(std::uint64_t flames);        // "Montant : {} ORBA", shortest form
std::string usd_in_brackets(double usd);                 // "(≈ $ {:.2})"
// usd_in_brackets of amount × price, or "(≈ $ inconnu)" while no price
// (not above 0) is known.
std::string worth_in_brackets(double amount, double price_usd);
std::string order_orba_text(std::uint64_t flames);       // "{:.3} ORBA"
std::string htlc_hash_text(std::string_view htlc_hash);  // "Hash HTLC : {}..." with at most 15 characters

}  // namespace orbanite::app
