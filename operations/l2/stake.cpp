/*
 * Locks a sequencer bond through lock_on_l1, adding a check that the plain bridge deposit has no
 * need of. The amount is tested first, without touching the chain; the search for earlier bonds
 * waits until the spend has loaded its chain view and cache. Both callbacks refer to the request,
 * which must therefore outlive the lock_on_l1 call.
 */
#include "operations/l2/stake.h"

#include "operations/l2/l2_lock.h"
#include "operations/l2/l2_markers.h"
#include "operations/l2/l2_texts.h"
#include "operations/pipeline/marker_address.h"
#include "operations/pipeline/pipeline_texts.h"

namespace orbanite::ops {
namespace {

std::string stake_shortfall_text(Amount) { return std::string(texts::kStakeShortfall); }

std::optional<std::string> refuse_second_bond(const SpendStart& start, std::string_view orba_address) {
  const WalletBonds bonds = find_wallet_bonds(start.chain.view, orba_address, start.kyber_secret_key,
                                              start.cache.known_spent_key_images);
  // Tested before the unspent bonds because it is final: advice to withdraw a bond and try again
  // would not help a wallet whose key image is already spent.
  if (bonds.key_image_spent) return std::string(texts::kBondKeyImageSpent);
  if (!bonds.unspent.empty()) {
    std::string text(texts::kBondAlreadyLockedHead);
    text += bonds.unspent.front().l2_name;
    text += texts::kBondAlreadyLockedTail;
    return text;
  }
  return std::nullopt;
}

}  // namespace

Outcome lock_stake(const StakeRequest& request) {
  const Amount bond = request.amount;
  if (bond.is_zero()) return Outcome::failure(std::string(texts::kNothingToSend));
  // A bond of 1000 flames is refused, while 1001 passes and would return 1 flame after the
  // withdrawal's fee.
  if (bond <= kLargestUnwithdrawableBond) return Outcome::failure(std::string(texts::kBondTooSmallToLock));
  const SpendingWallet& wallet = request.wallet;

  LockPlan plan;
  plan.amount = bond;
  plan.shortfall_text = stake_shortfall_text;
  plan.stealth_address = bond_marker_address(wallet.orba_address);
  plan.kyber_capsule = std::string(kL2StakeLockMarker.text);
  plan.check = [&](const SpendStart& start) { return refuse_second_bond(start, wallet.orba_address); };
  // A bond announces no further key, so the index stays as the signing key left it.
  plan.kind = [&](SpendStart&, const BurnedKey&, std::uint32_t&) -> Result<TransactionType> {
    return TransactionType(L2Stake{request.l2_name, request.sequencer_key});
  };
  SpendResult result = lock_on_l1(wallet, std::move(plan));
  if (!result.ok()) return Outcome::failure(std::move(*result.failure), result.next_wots_index);
  std::string text(texts::kStakeDoneHead);
  text += request.l2_name;
  text += texts::kStakeDoneTail;
  return Outcome::success(std::move(text), result.next_wots_index);
}

Outcome stake_task(StakeRequest request) { return lock_stake(request); }

}  // namespace orbanite::ops
