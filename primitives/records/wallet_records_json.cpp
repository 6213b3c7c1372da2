// JSON forms of the wallet's own records, on the member tables of
// json_traits.h.
#include "primitives/json/reader.h"
#include "primitives/json/record.h"
#include "primitives/json/writer.h"
#include "primitives/records/json_traits.h"
#include "primitives/records/wallet_records.h"

namespace orbanite {

std::string WalletKeys::to_json() const {
  // Sized once for the worst escaping (6 bytes per byte) so that growing the
  // buffer never leaves a partial copy of the secrets in a freed block.
  const std::size_t texts = mnemonic.size() + btc_address.size() + btc_pubkey_hex.size() + orba_address.size() +
                            master_seed_hex.size() + kyber_secret_hex.size();
  std::string buffer;
  buffer.reserve(6 * texts + 256);
  json::Writer out(std::move(buffer));
  json::encode(out, *this);
  return std::move(out).finish();
}
void WalletKeys::to_json(json::Writer& out) const { json::encode(out, *this); }
Result<WalletKeys> WalletKeys::from_json(std::string_view text) { return json::decode<WalletKeys>(text); }
Result<WalletKeys> WalletKeys::from_json_value(const json::Value& value) {
  return json::decode_value<WalletKeys>(value);
}

std::string WalletCache::to_json() const { return json::encode(*this); }
void WalletCache::to_json(json::Writer& out) const { json::encode(out, *this); }
Result<WalletCache> WalletCache::from_json(std::string_view text) { return json::decode<WalletCache>(text); }
Result<WalletCache> WalletCache::from_json_value(const json::Value& value) {
  return json::decode_value<WalletCache>(value);
}

Result<Order> Order::from_json(std::string_view text) { return json::decode<Order>(text); }
Result<Order> Order::from_json_value(const json::Value& value) { return json::decode_value<Order>(value); }

Result<EsploraUtxo> EsploraUtxo::from_json(std::string_view text) { return json::decode<EsploraUtxo>(text); }
Result<EsploraUtxo> EsploraUtxo::from_json_value(const json::Value& value) {
  return json::decode_value<EsploraUtxo>(value);
}

Result<OnsDirectory> OnsDirectory::from_json(std::string_view text) { return json::decode<OnsDirectory>(text); }
Result<OnsDirectory> OnsDirectory::from_json_value(const json::Value& value) {
  return json::decode_value<OnsDirectory>(value);
}

std::string OnsRequest::to_json() const { return json::encode(*this); }
void OnsRequest::to_json(json::Writer& out) const { json::encode(out, *this); }

Result<std::vector<Order>> read_order_list(std::string_view text) { return json::decode<std::vector<Order>>(text); }
Result<std::vector<EsploraUtxo>> read_utxo_list(std::string_view text) {
  return json::decode<std::vector<EsploraUtxo>>(text);
}

std::string write_swap_secrets(const SwapSecrets& secrets) {
  json::Writer out;
  json::write_string_map(out, secrets);
  return std::move(out).finish();
}
Result<SwapSecrets> read_swap_secrets(std::string_view text) { return json::decode<SwapSecrets>(text); }

}  // namespace orbanite
