// The one-shot order-book and HTLC tasks of the DEX screen, and the filter
// that tells which published swaps are the wallet's. Each task makes one
// request through the node endpoints and gives one outcome; none reads or
// writes a file. The seller's ORBA lock is not here: it is a transfer of the
// swap's flames with the HTLC lock and hash, built with the transfer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "operations/common/outcome.h"
#include "primitives/common/amount.h"
#include "primitives/records/transaction.h"
#include "primitives/records/transaction_type.h"

namespace orbanite::ops {

inline constexpr std::int64_t kOrderLifetimeSeconds = 7200;

struct PlaceOrderRequest {
  Amount amount;            // flames
  Amount price_sats;        // whole satoshis per ORBA
  std::string side;         // "buy" or "sell", not checked here
  std::string btc_address;  // the wallet's, from its keys
  std::string btc_pubkey;
  std::string orba_address;
  std::optional<std::string> htlc_hash;  // a buy order's hash of its new secret
};

// The nine members of POST /order in ascending key order, compact;
// htlc_hash is null when absent.
std::string order_body(const PlaceOrderRequest& request, std::string_view order_id, std::int64_t expires_at);
// Draws a 4-byte id, reads the clock, posts the order.
Outcome place_order_task(const PlaceOrderRequest& request);

struct CancelOrderRequest {
  std::string order_id;  // from the order book: used only as 8 lowercase hex digits
};
Outcome cancel_order_task(const CancelOrderRequest& request);

struct LockBtcHtlcRequest {
  std::string htlc_address;  // the swap's htlc_hash, as the screen passes it
  Amount amount;             // satoshis
};
// {"amount_btc":..,"htlc_address":..,"raw_tx":""}, the amount as a float of BTC.
std::string lock_btc_htlc_body(const LockBtcHtlcRequest& request);
Outcome lock_btc_htlc_task(const LockBtcHtlcRequest& request);

struct RefundOrbaRequest {
  std::string htlc_hash;
};
// The unsigned HTLCRefund: no inputs or outputs, fee 0, the hash as kind
// and public key.
Transaction refund_transaction(std::string_view htlc_hash);
Outcome refund_orba_task(const RefundOrbaRequest& request);

// The swaps whose buyer_btc_address is the wallet's BTC address or whose
// seller_orba_address is its ORBA address (exact bytes), in their order.
std::vector<SwapContract> swaps_for_addresses(const std::vector<SwapContract>& swaps, std::string_view btc_address,
                                              std::string_view orba_address);

}  // namespace orbanite::ops
