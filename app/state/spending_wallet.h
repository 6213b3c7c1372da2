// What a spending task takes of the open wallet when it starts.
#pragma once

#include "app/state/wallet_app.h"
#include "operations/pipeline/send_pipeline.h"

namespace orbanite::app {

// The current wallet's name, its keys and its one-time key cursor (shared
// by every spend of that wallet). Precondition: the wallet is unlocked.
ops::SpendingWallet spending_wallet(WalletApp& app);

}  // namespace orbanite::app
