/*
 * Runs a LockPlan as one spend: start_spend gathers coins for amount plus fee, the plan's check
 * may refuse, and sign_and_post calls back to fill the build.
 */
#include "operations/l2/l2_lock.h"

#include "operations/pipeline/signed_spend.h"

namespace orbanite::ops {

SpendResult lock_on_l1(const SpendingWallet& wallet, LockPlan plan) {
  auto target = spend_target(plan.amount, kL2LockFee);
  if (!target) return SpendResult{target.error(), std::nullopt};
  auto start = start_spend(wallet, ScanFilter::kL1, *target, plan.shortfall_text);
  if (!start) return SpendResult{start.error(), std::nullopt};
  // This must stay ahead of sign_and_post: a refusal here has burned no key, so it carries no
  // index.
  if (plan.check) {
    if (std::optional<std::string> refused = plan.check(*start)) return SpendResult{std::move(*refused), std::nullopt};
  }
  return sign_and_post(
      *start, wallet, kL2LockFee,
      [&](TransferBuildRequest& build, SpendStart& spend, const BurnedKey& signer,
          std::uint32_t& next_index) -> Result<void> {
        auto kind = plan.kind(spend, signer, next_index);
        if (!kind) return fail(kind.error());
        build.recipient = wallet.orba_address;  // nothing is paid to it: only the change comes back
        build.amount = Amount();
        build.kind = std::move(kind).value();
        // The marker texts are moved out of the plan, so this callback can fill only one build. A
        // lock of 5000 flames needs coins for 6000.
        build.clear_outputs.push_back(
            ClearOutput{std::move(plan.stealth_address), std::move(plan.kyber_capsule), plan.amount});
        build.split_denominations = false;
        return {};
      });
}

}  // namespace orbanite::ops
