/*
 * Locks ORBA for an L2 receiver by describing the deposit as a LockPlan and letting lock_on_l1
 * carry it out. The plan's kind callback captures the request by reference; that holds because
 * lock_on_l1 runs it before returning. The result then becomes one text, together with the next
 * free key index.
 */
#include "operations/l2/bridge.h"

#include <algorithm>

#include "operations/l2/l2_lock.h"
#include "operations/l2/l2_markers.h"
#include "operations/l2/l2_texts.h"
#include "operations/pipeline/marker_address.h"
#include "operations/pipeline/pipeline_texts.h"

namespace orbanite::ops {
namespace {

std::string bridge_shortfall_text(Amount) { return std::string(texts::kBridgeShortfall); }

}  // namespace

Outcome bridge_to_l2(const BridgeRequest& request) {
  const Amount amount = request.amount;
  if (amount.is_zero()) return Outcome::failure(std::string(texts::kNothingToSend));
  const SpendingWallet& wallet = request.wallet;

  LockPlan plan;
  plan.amount = amount;
  plan.shortfall_text = bridge_shortfall_text;
  plan.stealth_address = bridge_marker_address(request.network);
  plan.kyber_capsule = std::string(kL2BridgeLockMarker.text);
  plan.kind = [&](SpendStart& start, const BurnedKey&, std::uint32_t& next_index) -> Result<TransactionType> {
    std::string receiver = request.receiver;
    // The empty test keeps an empty receiver from matching a wallet that has no address, which
    // would burn a second key for nothing.
    if (!wallet.orba_address.empty() && receiver == wallet.orba_address) {
      // The key announced for the wallet's own L2 account: the next free
      // one, burned now, so nothing else ever signs with it.
      auto announced = take_signing_key(start, wallet);
      if (!announced) return fail(announced.error());
      // Taking the maximum means the index never moves back: if the signer left it at 8 and the
      // announced key gives 9, the outcome reports 9.
      next_index = std::max(next_index, announced->next_index());
      receiver += '|';
      receiver += announced->keypair.public_key;
    }
    return TransactionType(L2BridgeLock{request.network, std::move(receiver)});
  };
  SpendResult result = lock_on_l1(wallet, std::move(plan));
  if (!result.ok()) return Outcome::failure(std::move(*result.failure), result.next_wots_index);
  std::string text(texts::kBridgeDoneHead);
  text += format_amount(amount, CoinUnit::kFlames);
  text += texts::kBridgeDoneMiddle;
  text += request.network;
  text += texts::kBridgeDoneTail;
  return Outcome::success(std::move(text), result.next_wots_index);
}

Outcome bridge_task(BridgeRequest request) { return bridge_to_l2(request); }

}  // namespace orbanite::ops
