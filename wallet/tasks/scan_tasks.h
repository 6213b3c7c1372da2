// The three refresh tasks of the unlocked wallet: the dashboard's numbers, the
// inbox and the history. Each runs on its task thread, blocking on the node
// and on the cores for its trial opens, sends its messages on the UI channel
// (waiting while it is full; a closed channel drops them), clears the status
// text and asks the interface for a repaint once at its end.
//
// Each reads the current wallet's name once, when it starts. Scans of one
// wallet may run side by side: their scan-cache saves are merged, so none
// loses what another added.
#pragma once

#include <string>
#include <vector>

#include "primitives/records/wallet_records.h"
#include "wallet/chain/chain_view.h"
#include "wallet/runtime/gui_context.h"
#include "wallet/ui/ui_channel.h"

namespace orbanite {

// What the dashboard showed before the run, sent back for the figures whose
// source cannot be reached.
struct PreviousBalances {
  double l1_balance = 0.0;  // ORBA
  double l2_balance = 0.0;  // ORBA
  double btc_balance_sats = 0.0;
  // The last BTC price the session read, in USD; none when not above 0. A
  // failed ticker falls back to it, never to a made-up price.
  double btc_price_usd = 0.0;
};

// Exactly one WalletRefreshed per run. Its btc_price_usd is the ticker's,
// else the previous one, else -1 (none); its coin_price_usd is -1 without a
// BTC price.
void refresh_wallet_task(const WalletKeys& keys, UiSender sender, GuiContext gui, PreviousBalances previous);

// Exactly one InboxLoaded per run, newest first; from the chain file when
// the sync fails.
void scan_messages_task(const WalletKeys& keys, UiSender sender, GuiContext gui);

// HistoryLoaded from the chain file first, then HistoryLoaded from the synced
// chain, or Failure with the sync's error and the chain-file list again.
void build_history_task(const WalletKeys& keys, UiSender sender, GuiContext gui);

// The passes behind the tasks. Each loads `wallet`'s scan cache and saves it
// (merged) when the pass changed it.
struct WalletBalances {
  std::uint64_t l1_flames = 0;
  std::uint64_t l2_flames = 0;
};
WalletBalances balances_from_chain(std::string_view wallet, const ChainView& view, std::uint64_t chain_height,
                                   const WalletKeys& keys);
std::vector<InboxItem> inbox_from_chain(std::string_view wallet, const ChainView& view, const WalletKeys& keys);
// The chain-file pass: no network; the tip is the largest height of the list.
std::vector<HistoryEntry> history_from_chain_file(std::string_view wallet, const WalletKeys& keys);
std::vector<HistoryEntry> history_from_blocks(std::string_view wallet, const ChainView& view, std::uint64_t tip,
                                              const WalletKeys& keys);

}  // namespace orbanite
