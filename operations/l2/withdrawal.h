// The way back from a sequencer bond, and the L2 status query of the
// sequencers screen.
#pragma once

#include <string>

#include "operations/common/outcome.h"
#include "operations/pipeline/send_pipeline.h"
#include "wallet/ui/ui_message.h"

namespace orbanite::ops {

inline constexpr Amount kWithdrawalFee = Amount::from_units(1000);

struct UnstakeRequest {
  std::string l2_name;  // as typed
  SpendingWallet wallet;
};

// Spends the wallet's first unspent bond locked for exactly this L2 name (an
// L2Stake transaction whose l2_name is the one given, the bond marker and
// the "L2_STAKE_LOCK" capsule; every other output is passed over) into one
// sealed output of the bond less the 1000-flame fee, in an L2Unstake
// transaction. Success: "🔓 Caution récupérée avec succès ! La L2 '{}' a été
// désactivée."; no such bond: "❌ Aucune caution trouvée pour la L2 '{}'.";
// a bond of 1000 flames or less: "❌ Caution trop faible pour payer les
// frais de retrait.".
Outcome withdraw_stake(const UnstakeRequest& request);

// What the unstake button runs: the withdrawal, once.
Outcome unstake_task(UnstakeRequest request);

// GET /l2/status/{name as one percent-encoded segment}: the answer as
// indented JSON in L2StatusReceived, or a Failure with the node's text, the
// JSON reader's message, or the refusal of a name that cannot be a segment.
UiMessage l2_status_task(std::string l2_name);

}  // namespace orbanite::ops
