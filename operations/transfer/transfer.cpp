/*
 * Sends ORBA from one wallet, either for the send screen or as an HTLC lock for a caller that
 * gives a timeout and a hash. The task resolves the recipient, then amount, cap, target and change
 * are checked in turn before signing starts. The first refusal ends the send with its text.
 */
#include "operations/transfer/transfer.h"

#include "operations/pipeline/decoys.h"
#include "operations/pipeline/pipeline_texts.h"
#include "operations/pipeline/recipient.h"
#include "operations/pipeline/signed_spend.h"
#include "operations/pipeline/spend_amounts.h"
#include "wallet/runtime/task_runtime.h"

namespace orbanite::ops {
namespace {

// The limit is typed into this text, so it has to change together with kTransferCap.
constexpr std::string_view kCapText =
    "❌ Transaction trop volumineuse ! Limite de sécurité : 50000 ORBA par envoi. Veuillez faire plusieurs virements.";
constexpr std::string_view kSentBefore = "✅ Transfert ORBA envoyé ! Nouvel index WOTS : ";

}  // namespace

SpendResult send_transfer(const SpendingWallet& wallet, TransferArguments arguments) {
  if (arguments.amount.is_zero()) return spend_failure(std::string(texts::kNothingToSend));
  if (arguments.amount > kTransferCap) return spend_failure(std::string(kCapText));
  // Both ends must be L2 for the low fee: 5,000 flames from L1 to L2 pay 1,000, so the target is
  // 6,000.
  const Amount fee = arguments.from_l2 && arguments.to_l2 ? kL2TransferFee : kTransferFee;
  auto target = spend_target(arguments.amount, fee);
  if (!target) return spend_failure(target.error());

  auto start = start_spend(wallet, arguments.from_l2 ? ScanFilter::kL2 : ScanFilter::kL1, *target,
                           transfer_shortfall_text);
  if (!start) return spend_failure(start.error());
  // The funds check passed: the change does not wrap.
  if (auto bounded = check_transfer_outputs(arguments.amount, *start->selection.sum().checked_sub(*target)); !bounded)
    return spend_failure(bounded.error());
  // The callback moves the recipient and hash out of the arguments, so they can't be read
  // afterwards. It leaves `kind` unset, so the build picks HTLCLock when timeout and hash are both
  // present, otherwise Standard.
  return sign_and_post(*start, wallet, fee,
                       [&](TransferBuildRequest& build, SpendStart&, const BurnedKey&, std::uint32_t&) -> Result<void> {
                         build.recipient = std::move(arguments.recipient);
                         build.amount = arguments.amount;
                         build.htlc_timeout = arguments.timeout_block;
                         build.htlc_hash = std::move(arguments.hash);
                         build.to_l2 = arguments.to_l2;
                         build.from_l2 = arguments.from_l2;
                         return {};
                       });
}

Outcome transfer_task(TransferRequest request) {
  auto recipient = resolve_recipient(std::move(request.recipient));
  if (!recipient) return Outcome::failure(recipient.error());
  SpendResult result =
      send_transfer(request.wallet, TransferArguments{std::move(recipient).value(), request.amount, request.from_l2,
                                                      request.to_l2, std::nullopt, std::nullopt});
  // A failure can still carry an index, because the key may already be burned; dropping it would
  // hide that from the caller.
  if (!result.ok()) return Outcome::failure(std::move(*result.failure), result.next_wots_index);
  return Outcome::success(std::string(kSentBefore) + std::to_string(*result.next_wots_index), result.next_wots_index);
}

}  // namespace orbanite::ops
