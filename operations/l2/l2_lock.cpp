#include "operations/l2/l2_lock.h"

#include "operations/transfer/transfer_build.h"

namespace orbanite::ops {

SpendResult lock_on_l1(const SpendingWallet& wallet, LockPlan plan) {
  auto target = spend_target(plan.amount, kL2LockFee);
  if (!target) return SpendResult{target.error(), std::nullopt};
  auto start = start_spend(wallet, ScanFilter::kL1, *target, plan.shortfall_text);
  if (!start) return SpendResult{start.error(), std::nullopt};
  if (plan.check) {
    if (std::optional<std::string> refused = plan.check(*start)) return SpendResult{std::move(*refused), std::nullopt};
  }
  std::vector<std::string> decoys = fetch_decoys();
  auto key = take_signing_key(*start, wallet);
  if (!key) return SpendResult{key.error(), std::nullopt};
  std::uint32_t next_index = key->next_index();
  auto kind = plan.kind(*start, *key, next_index);
  if (!kind) return SpendResult{kind.error(), next_index};

  TransferBuildRequest build;
  build.recipient = wallet.orba_address;  // nothing is paid to it: only the change comes back
  build.own_address = wallet.orba_address;
  build.amount = Amount();
  build.fee = kL2LockFee;
  build.selection = std::move(start->selection);
  build.decoys = std::move(decoys);
  build.kyber_secret_key = std::move(start->kyber_secret_key);
  build.signing_key = std::move(key->keypair);
  build.kind = std::move(kind).value();
  build.clear_outputs.push_back(
      ClearOutput{std::move(plan.stealth_address), std::move(plan.kyber_capsule), plan.amount});
  build.split_denominations = false;
  auto transaction = run_signed_build(std::move(build));
  if (!transaction) return SpendResult{transaction.error(), next_index};
  // The lock stays held until the post's fate is recorded.
  if (auto posted = post_and_record(*transaction, wallet); !posted) return SpendResult{posted.error(), next_index};
  return SpendResult{std::nullopt, next_index};
}

}  // namespace orbanite::ops
