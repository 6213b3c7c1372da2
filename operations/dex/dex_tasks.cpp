/*
 * Turns each order-book or HTLC action into one node request and reports the result as an Outcome.
 * The body builders take all their input as arguments; place_order_task alone draws random bytes
 * and reads the clock. call_node decides success: a 2xx answer gives the fixed French text, with
 * its body left unread, and a failure ends the task without a retry. The swap filter at the end
 * makes no request and serves the watchtower pass.
 */
#include "operations/dex/dex_tasks.h"

#include <chrono>

#include "operations/common/node_endpoints.h"
#include "operations/dex/dex_texts.h"
#include "primitives/common/amount.h"
#include "primitives/common/encoding.h"
#include "primitives/common/random.h"
#include "primitives/json/json.h"

namespace orbanite::ops {
namespace {

std::int64_t unix_seconds_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

std::string order_body(const PlaceOrderRequest& request, std::string_view order_id, std::int64_t expires_at) {
  // A generic object writes its members in ascending key order.
  json::Value body = json::Value::object();
  body.set("amount_flames", request.amount.units());
  body.set("btc_address", request.btc_address);
  body.set("btc_pubkey", request.btc_pubkey);
  body.set("expires_at", expires_at);
  body.set("htlc_hash", request.htlc_hash ? json::Value(*request.htlc_hash) : json::Value(nullptr));
  body.set("id", order_id);
  body.set("orba_address", request.orba_address);
  body.set("order_type", request.side);
  body.set("price_sats", request.price_sats.units());
  return json::to_text(body);
}

Outcome place_order_task(const PlaceOrderRequest& request) {
  // Four bytes encode to eight hex digits, the length OrderId::from_text demands when the order is
  // cancelled.
  const std::string id = hex_encode(random_bytes(4));
  // The expiry is absolute Unix time: placed at 1,000,000, an order carries 1,007,200.
  const std::string body = order_body(request, id, unix_seconds_now() + kOrderLifetimeSeconds);
  const auto answer = call_node(node_endpoints::place_order(), body);
  if (!answer) return Outcome::failure(answer.error());
  return Outcome::success(std::string(dex_texts::kOrderPlaced));
}

Outcome cancel_order_task(const CancelOrderRequest& request) {
  // Parsing comes first because the id becomes part of the request path; a malformed one fails
  // here and nothing is sent.
  const auto id = OrderId::from_text(request.order_id);
  if (!id) return Outcome::failure(id.error());
  const auto answer = call_node(node_endpoints::cancel_order(*id));
  if (!answer) return Outcome::failure(answer.error());
  return Outcome::success(std::string(dex_texts::kOrderCancelled));
}

std::string lock_btc_htlc_body(const LockBtcHtlcRequest& request) {
  json::Writer out;
  out.begin_object();
  out.key("amount_btc");
  // 150,000 satoshis go out as 0.0015.
  out.f64(amount_to_coins(request.amount, CoinUnit::kSatoshis));
  out.key("htlc_address");
  out.string(request.htlc_address);
  out.key("raw_tx");
  out.string("");
  out.end_object();
  return std::move(out).finish();
}

Outcome lock_btc_htlc_task(const LockBtcHtlcRequest& request) {
  const auto answer = call_node(node_endpoints::btc_send_to_htlc(), lock_btc_htlc_body(request));
  // Only this task prefixes the node's failure text; the others pass it on unchanged.
  if (!answer) return Outcome::failure(std::string(dex_texts::kNodeErrorPrefix) + answer.error());
  return Outcome::success(std::string(dex_texts::kBtcLocked));
}

Transaction refund_transaction(std::string_view htlc_hash) {
  Transaction tx;
  tx.tx_type = HTLCRefund{std::string(htlc_hash)};
  tx.fee = 0;
  tx.wots_signature = std::nullopt;
  tx.public_key = std::string(htlc_hash);
  return tx;
}

Outcome refund_orba_task(const RefundOrbaRequest& request) {
  const std::string body = refund_transaction(request.htlc_hash).to_json();
  const auto answer = call_node(node_endpoints::send_tx(), body);
  if (!answer) return Outcome::failure(answer.error());
  return Outcome::success(std::string(dex_texts::kRefundRequested));
}

std::vector<SwapContract> swaps_for_addresses(const std::vector<SwapContract>& swaps, std::string_view btc_address,
                                              std::string_view orba_address) {
  std::vector<SwapContract> kept;
  for (const SwapContract& swap : swaps) {
    // One matching side is enough, and a swap matching both is still kept once. A match on the BTC
    // address alone does not make the wallet the seller, so callers must check the role
    // themselves.
    if (swap.buyer_btc_address == btc_address || swap.seller_orba_address == orba_address) kept.push_back(swap);
  }
  return kept;
}

}  // namespace orbanite::ops
