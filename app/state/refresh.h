// The four refresh starters, the periodic refresh step and the busy flags.
#pragma once

#include "app/state/wallet_app.h"

namespace orbanite::app {

// Each does nothing while its busy flag is set; without open keys it starts
// nothing and leaves the flag as it was.
void refresh_wallet(WalletApp& app, const GuiContext& gui);
void refresh_history(WalletApp& app, const GuiContext& gui);
void refresh_inbox(WalletApp& app, const GuiContext& gui);
// Merges the wallet's swap-secrets file into `swap_secrets` first (even
// without open keys), then starts the watchtower pass.
void refresh_dex(WalletApp& app, const GuiContext& gui);

// True when no periodic refresh has run yet, or more than 14 whole seconds
// have passed since the last one.
bool refresh_period_elapsed(const std::optional<MonotonicClock::time_point>& last, MonotonicClock::time_point now);

// The periodic step of the frame update.
void periodic_refresh(WalletApp& app, const GuiContext& gui, MonotonicClock::time_point now);

}  // namespace orbanite::app
