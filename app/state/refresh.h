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

// Which refresh tasks had already ended before the channel was read. Taken
// before draining: everything such a task sent is then in the channel.
struct EndedRefreshes {
  TaskEndHandle sync, history, dex, inbox;
};
EndedRefreshes ended_refreshes(const WalletApp& app);
// After draining: clears the flag of every refresh that ended without its
// result message (a failure sent instead, or nothing), so the next refresh
// of that kind can start.
void release_ended_refreshes(WalletApp& app, const EndedRefreshes& ended);

}  // namespace orbanite::app
