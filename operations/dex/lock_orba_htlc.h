// The seller's side of a swap: the swap's ORBA locked in an HTLC for the
// buyer, through the ORBA transfer.
#pragma once

#include <cstdint>
#include <string>

#include "operations/common/outcome.h"
#include "operations/pipeline/send_pipeline.h"

namespace orbanite::ops {

// The HTLC timeout block every lock asks for.
inline constexpr std::uint64_t kOrbaHtlcTimeoutBlock = 999'999;

struct LockOrbaHtlcRequest {
  std::string buyer_orba_address;  // the swap's
  std::string htlc_hash;           // the swap's, 64 lowercase hex digits
  std::uint64_t orba_amount_flames = 0;
  SpendingWallet wallet;
};

// "✅ ORBA verrouillés (Index: {}) !" with the next WOTS index, or the
// transfer's failure text. The amount is locked to the flame: it goes to the
// transfer as flames, never through a float of ORBA.
Outcome lock_orba_htlc_task(LockOrbaHtlcRequest request);

}  // namespace orbanite::ops
