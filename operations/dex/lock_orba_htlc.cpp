#include "operations/dex/lock_orba_htlc.h"

#include <utility>

#include "operations/common/node_endpoints.h"
#include "operations/transfer/transfer.h"

namespace orbanite::ops {

Outcome lock_orba_htlc_task(LockOrbaHtlcRequest request) {
  // The hash comes from the node's swap list: it enters the transaction only
  // in its one form.
  auto hash = HtlcHash::from_text(request.htlc_hash);
  if (!hash) return Outcome::failure(hash.error());
  SpendResult result =
      send_transfer(request.wallet,
                    TransferArguments{std::move(request.buyer_orba_address),
                                      Amount::from_units(request.orba_amount_flames), false, false,
                                      kOrbaHtlcTimeoutBlock, hash->text()});
  if (!result.ok()) return Outcome::failure(std::move(*result.failure), result.next_wots_index);
  return Outcome::success("✅ ORBA verrouillés (Index: " + std::to_string(*result.next_wots_index) + ") !",
                          result.next_wots_index);
}

}  // namespace orbanite::ops
