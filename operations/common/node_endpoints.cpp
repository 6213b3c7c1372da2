/*
 * Turns untrusted text into request paths in two steps: a from_text or from_name factory checks or
 * encodes the text, and the route functions accept only the resulting types. Their constructors
 * from text are private, so a route can join its parts without checking them again. call_node then
 * hands the finished route to node_request.
 */
#include "operations/common/node_endpoints.h"

#include "wallet/net/node_request.h"

namespace orbanite::ops {
namespace {

constexpr std::string_view kBadOrderId =
    "❌ Identifiant d'ordre invalide : 8 caractères hexadécimaux minuscules attendus.";
constexpr std::string_view kBadHtlcHash =
    "❌ Hash HTLC invalide : 64 caractères hexadécimaux minuscules attendus.";
constexpr std::string_view kBadL2Name = "❌ Nom de L2 invalide.";
constexpr std::string_view kBadBtcAddress = "❌ Adresse BTC du portefeuille invalide.";

// Uppercase digits are refused rather than converted, so an accepted id or hash goes into the path
// exactly as it was received.
bool is_lower_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

bool is_lower_hex_of_length(std::string_view text, std::size_t length) {
  if (text.size() != length) return false;
  for (char c : text) {
    if (!is_lower_hex_digit(c)) return false;
  }
  return true;
}

bool is_unreserved(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

}  // namespace

Result<OrderId> OrderId::from_text(std::string_view text) {
  if (!is_lower_hex_of_length(text, 8)) return fail(std::string(kBadOrderId));
  return OrderId(text);
}

Result<HtlcHash> HtlcHash::from_text(std::string_view text) {
  if (!is_lower_hex_of_length(text, 64)) return fail(std::string(kBadHtlcHash));
  return HtlcHash(text);
}

Result<L2NameSegment> L2NameSegment::from_name(std::string_view name) {
  // Dots are unreserved, so the loop below would leave "." and ".." as they are; they have to be
  // refused before encoding.
  if (name.empty() || name == "." || name == "..") return fail(std::string(kBadL2Name));
  constexpr std::string_view kHexDigits = "0123456789ABCDEF";
  std::string encoded;
  // The worst case, where each byte becomes three characters.
  encoded.reserve(name.size() * 3);
  for (char c : name) {
    if (is_unreserved(c)) {
      encoded.push_back(c);
    } else {
      // Where char is signed, a byte above 0x7F would be negative and give a bad table index. As
      // unsigned, the UTF-8 bytes C3 A9 become %C3%A9, and a slash becomes %2F and stays inside
      // the segment.
      const auto byte = static_cast<unsigned char>(c);
      encoded.push_back('%');
      encoded.push_back(kHexDigits[byte >> 4]);
      encoded.push_back(kHexDigits[byte & 15]);
    }
  }
  return L2NameSegment(std::move(encoded));
}

Result<BtcQueryAddress> BtcQueryAddress::from_text(std::string_view text) {
  // Bech32 addresses stay under 91 characters.
  if (text.empty() || text.size() > 90) return fail(std::string(kBadBtcAddress));
  // This leaves out "&", "=", "#" and "%", so the text can follow "address=" without being
  // encoded.
  for (char c : text) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return fail(std::string(kBadBtcAddress));
  }
  return BtcQueryAddress(text);
}

namespace node_endpoints {

// NodeRoute's method is only a view, so the routes give it string literals, which live as long as
// the program; a view of a temporary string would dangle.
NodeRoute get_decoys() { return {"GET", "/get_decoys/63"}; }
NodeRoute send_tx() { return {"POST", "/send_tx"}; }
NodeRoute info() { return {"GET", "/info"}; }
NodeRoute l2_status(const L2NameSegment& name) { return {"GET", "/l2/status/" + name.encoded()}; }
NodeRoute btc_utxos(const BtcQueryAddress& address) { return {"GET", "/btc/utxos?address=" + address.text()}; }
NodeRoute btc_broadcast() { return {"POST", "/btc/broadcast"}; }
NodeRoute place_order() { return {"POST", "/order"}; }
NodeRoute cancel_order(const OrderId& id) { return {"DELETE", "/order/" + id.text()}; }
NodeRoute btc_send_to_htlc() { return {"POST", "/btc/send/to_htlc"}; }
NodeRoute pool() { return {"GET", "/pool"}; }
NodeRoute swaps() { return {"GET", "/swaps"}; }
NodeRoute htlc_lock_exists(const HtlcHash& hash) { return {"GET", "/htlc/lock/exists/" + hash.text()}; }
NodeRoute htlc_claim() { return {"POST", "/htlc/claim"}; }
NodeRoute htlc_secret(const HtlcHash& hash) { return {"GET", "/htlc/secret/" + hash.text()}; }

}  // namespace node_endpoints

Result<std::string> call_node(const NodeRoute& route, std::optional<std::string_view> body) {
  return node_request(route.method, route.path, body);
}

}  // namespace orbanite::ops
