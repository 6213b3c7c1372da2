// Every node endpoint the operations call, in one place. A path is built
// only from checked parts: a part that comes from the node's own lists (an
// order id, an HTLC hash) or from a typed name is used only when it has its
// expected form, so no answer of the node and no typed text can change which
// endpoint a request reaches. The request itself goes through node_request:
// without a body straight to the node, a POST with a body through the relay.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "primitives/common/result.h"

namespace orbanite::ops {

// An order id as the order book carries it: exactly 8 lowercase hex digits.
class OrderId {
 public:
  static Result<OrderId> from_text(std::string_view text);
  const std::string& text() const { return text_; }

 private:
  explicit OrderId(std::string_view text) : text_(text) {}
  std::string text_;
};

// An HTLC hash: the lowercase hex SHA-256 of a swap secret, 64 digits.
class HtlcHash {
 public:
  static Result<HtlcHash> from_text(std::string_view text);
  const std::string& text() const { return text_; }

 private:
  explicit HtlcHash(std::string_view text) : text_(text) {}
  std::string text_;
};

// An L2 name as one percent-encoded path segment (letters, digits and
// "-._~" kept). The empty name and the dot segments "." and ".." are
// refused: a client would drop or climb them and reach another endpoint.
class L2NameSegment {
 public:
  static Result<L2NameSegment> from_name(std::string_view name);
  const std::string& encoded() const { return encoded_; }

 private:
  explicit L2NameSegment(std::string encoded) : encoded_(std::move(encoded)) {}
  std::string encoded_;
};

// A Bitcoin address for the UTXO query: the wallet's own bech32 text, so
// only lowercase letters and digits, never a character a query gives
// meaning to.
class BtcQueryAddress {
 public:
  static Result<BtcQueryAddress> from_text(std::string_view text);
  const std::string& text() const { return text_; }

 private:
  explicit BtcQueryAddress(std::string_view text) : text_(text) {}
  std::string text_;
};

struct NodeRoute {
  std::string_view method;  // "GET", "POST" or "DELETE"
  std::string path;         // under the node's API base, beginning with "/"
};

namespace node_endpoints {

NodeRoute get_decoys();   // GET /get_decoys/63
NodeRoute send_tx();      // POST /send_tx
NodeRoute info();         // GET /info
NodeRoute l2_status(const L2NameSegment& name);      // GET /l2/status/{}
NodeRoute btc_utxos(const BtcQueryAddress& address);  // GET /btc/utxos?address={}
NodeRoute btc_broadcast();                           // POST /btc/broadcast
NodeRoute place_order();                             // POST /order
NodeRoute cancel_order(const OrderId& id);           // DELETE /order/{}
NodeRoute btc_send_to_htlc();                        // POST /btc/send/to_htlc
NodeRoute pool();                                    // GET /pool
NodeRoute swaps();                                   // GET /swaps
NodeRoute htlc_lock_exists(const HtlcHash& hash);    // GET /htlc/lock/exists/{}
NodeRoute htlc_claim();                              // POST /htlc/claim
NodeRoute htlc_secret(const HtlcHash& hash);         // GET /htlc/secret/{}

}  // namespace node_endpoints

// node_request on a route: the body text of a 2xx answer, or node_request's
// failure text unchanged.
Result<std::string> call_node(const NodeRoute& route, std::optional<std::string_view> body = std::nullopt);

}  // namespace orbanite::ops
