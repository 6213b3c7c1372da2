// The ORBA transfer: one recipient, at most 50,000 ORBA per send, through the
// shared spend steps with the transfer's build. The same send_transfer locks
// ORBA in an HTLC for a swap, given a timeout and a hash.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "operations/common/outcome.h"
#include "operations/pipeline/send_pipeline.h"
#include "primitives/common/amount.h"

namespace orbanite::ops {

// 50,000 ORBA, compared in flames.
inline constexpr Amount kTransferCap = Amount::from_units(50'000'000'000'000ull);
// From the L2 balance to an L2 recipient; any other transfer pays the larger fee.
inline constexpr Amount kL2TransferFee = Amount::from_units(100);
inline constexpr Amount kTransferFee = Amount::from_units(1000);

struct TransferArguments {
  std::string recipient;  // an address text (ONS names resolved before)
  Amount amount;
  bool from_l2 = false;
  bool to_l2 = false;
  std::optional<std::uint64_t> timeout_block;  // with `hash`: an HTLCLock
  std::optional<std::string> hash;
};

// The amount is already in flames (the typed text converted to the nearest
// flame, or an HTLC lock's exact amount). Refuses 0 and amounts above the
// cap before anything else.
SpendResult send_transfer(const SpendingWallet& wallet, TransferArguments arguments);

// What the send screen hands the task.
struct TransferRequest {
  std::string recipient;  // as typed
  Amount amount;          // the typed ORBA amount, to the nearest flame
  bool from_l2 = false;
  bool to_l2 = false;
  SpendingWallet wallet;
};

// What the send screen shows while a typed name is looked up.
inline constexpr std::string_view kTransferLookupText = "🔍 Recherche locale (OpSec) dans l'annuaire...";

// Resolves a name ending in ".orba" first, then sends; the outcome holds
// "✅ Transfert ORBA envoyé ! Nouvel index WOTS : {}" or the failure text,
// and the next free WOTS index once a key was burned.
Outcome transfer_task(TransferRequest request);

}  // namespace orbanite::ops
