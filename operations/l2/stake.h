// The sequencer bond: a bond of ORBA locked on the L1 for a named L2 chain
// and a sequencer key, as one L2Stake transaction whose first output carries
// the bond in the clear under "L2_STAKE_" + the wallet's own address.
#pragma once

#include <string>

#include "operations/common/outcome.h"
#include "operations/pipeline/send_pipeline.h"

namespace orbanite::ops {

// A bond must pay the withdrawal's fee and still leave something.
inline constexpr Amount kLargestUnwithdrawableBond = Amount::from_units(1000);

struct StakeRequest {
  std::string l2_name;        // as typed
  std::string sequencer_key;  // as typed
  Amount amount;              // the bond, in flames
  SpendingWallet wallet;
};

// Refused before anything is built: a bond of 1000 flames or less (its withdrawal could not pay the fee), and,
// under the spend lock, any bond while the wallet has one unspent or has
// ever withdrawn one (every bond of a wallet shares one key image, so a
// second could never be released).
// Success: "🎉 Caution verrouillée avec succès ! La L2 '{}' est prête à être
// ancrée." with the L2 name as typed.
Outcome lock_stake(const StakeRequest& request);

// What the stake button runs: the bond, once.
Outcome stake_task(StakeRequest request);

}  // namespace orbanite::ops
