// What a spending task takes of the open wallet when it starts.
#pragma once

#include <optional>

#include "app/state/wallet_app.h"
#include "operations/pipeline/send_pipeline.h"

namespace orbanite::app {

// The current wallet's name, its keys and its one-time key cursor (shared
// by every spend of that wallet), taken at the press; nothing while no
// wallet is unlocked.
std::optional<ops::SpendingWallet> spending_wallet(WalletApp& app);

}  // namespace orbanite::app
