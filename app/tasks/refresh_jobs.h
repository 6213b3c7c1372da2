// The bodies of the four refreshes, each with what it needs captured.
#pragma once

#include <set>
#include <string>

#include "app/state/task_launcher.h"
#include "primitives/records/wallet_records.h"
#include "wallet/runtime/gui_context.h"
#include "wallet/ui/ui_channel.h"
#include "wallet/tasks/scan_tasks.h"

namespace orbanite::app {

// `previous`: the balances the dashboard shows now, which a refresh that
// cannot reach the node keeps.
Job wallet_refresh_job(WalletKeys keys, PreviousBalances previous, UiSender sender, GuiContext gui);
Job history_job(WalletKeys keys, UiSender sender, GuiContext gui);
Job inbox_job(WalletKeys keys, UiSender sender, GuiContext gui);
// The keys give the addresses and the Kyber key that opens the seller's lock.
Job watchtower_job(WalletKeys keys, SwapSecrets secrets, std::set<std::string> completed_swaps, UiSender sender,
                   GuiContext gui);

}  // namespace orbanite::app
