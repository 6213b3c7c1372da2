// The one spend the bridge deposit and the sequencer bond share: a clear
// lock output first, the change sealed back to the wallet in one output,
// through the shared spend steps and the shared build.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "operations/pipeline/send_pipeline.h"
#include "primitives/records/transaction_type.h"

namespace orbanite::ops {

inline constexpr Amount kL2LockFee = Amount::from_units(1000);

struct LockPlan {
  Amount amount;  // the locked amount, above 0 (checked by the caller)
  ShortfallText shortfall_text = nullptr;
  std::string stealth_address;  // the lock output's marker texts
  std::string kyber_capsule;
  // Under the spend lock, with the chain view and the cache of the spend:
  // a refusal text ends the spend before any key is burned.
  std::function<std::optional<std::string>(const SpendStart&)> check;
  // The kind, once the signing key is burned. It may burn further keys
  // from `start.lock`; `next_index` is then raised past them.
  std::function<Result<TransactionType>(SpendStart& start, const BurnedKey& signer, std::uint32_t& next_index)> kind;
};

// Amount + fee, the coins, the checks, the burned key, the build and the
// post. Once a key is burned every outcome carries the next free index.
SpendResult lock_on_l1(const SpendingWallet& wallet, LockPlan plan);

}  // namespace orbanite::ops
