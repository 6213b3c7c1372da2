// JSON forms of the wallet's own records, on the member tables of
// json_traits.h.
#include <algorithm>
#include <string>

#include "primitives/json/reader.h"
#include "primitives/json/record.h"
#include "primitives/json/writer.h"
#include "primitives/records/json_traits.h"
#include "primitives/records/wallet_records.h"

namespace orbanite {

std::string WalletKeys::to_json() const {
  // Sized once for the worst escaping (6 bytes per byte): the text is never
  // copied on the way.
  const std::size_t texts = mnemonic.size() + btc_address.size() + btc_pubkey_hex.size() + orba_address.size() +
                            master_seed_hex.size() + kyber_secret_hex.size();
  json::Writer out(json::kHoldsSecrets, 6 * texts + 256);
  json::encode(out, *this);
  return std::move(out).finish();
}
void WalletKeys::to_json(json::Writer& out) const { json::encode(out, *this); }
namespace {

// The reader quotes a misplaced text in its error ("invalid type: string
// \"...\", expected u32"). Read from the vault, that text may be the phrase or
// a secret key, and the error is shown to the user: keep only its kind.
std::string without_quoted_texts(std::string error) {
  static constexpr std::string_view kKind = "string";
  static constexpr std::string_view kQuoted = "string \"";
  std::size_t at = 0;
  while ((at = error.find(kQuoted, at)) != std::string::npos) {
    const std::size_t kept = at + kKind.size();
    std::size_t end = at + kQuoted.size();  // past the opening quote; escapes are two bytes
    while (end < error.size() && error[end] != '"') end += error[end] == '\\' ? 2 : 1;
    error.erase(kept, std::min(end + 1, error.size()) - kept);
    at = kept;
  }
  return error;
}

}  // namespace

Result<WalletKeys> WalletKeys::from_json(std::string_view text) {
  auto keys = json::decode<WalletKeys>(text);
  if (!keys) return fail(without_quoted_texts(keys.error()));
  return keys;
}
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

SwapSecrets clone_swap_secrets(const SwapSecrets& secrets) {
  SwapSecrets copy;
  for (const auto& [hash, secret] : secrets) copy.emplace(hash, secret.clone());
  return copy;
}

std::string write_swap_secrets(const SwapSecrets& secrets) {
  std::size_t texts = 0;
  for (const auto& [hash, secret] : secrets) texts += hash.size() + secret.view().size() + 6;
  json::Writer out(json::kHoldsSecrets, texts + 2);
  out.begin_object();
  for (const auto& [hash, secret] : secrets) {
    out.key(hash);
    out.string(secret.view());
  }
  out.end_object();
  return std::move(out).finish();
}

Result<SwapSecrets> read_swap_secrets(std::string_view text) {
  auto read = json::decode<TextMap>(text);
  if (!read) return fail(read.error());
  SwapSecrets secrets;
  for (auto& [hash, secret] : read.value()) {
    secrets.insert_or_assign(hash, SecretString(secret));
    secure_wipe(secret);
  }
  return secrets;
}

}  // namespace orbanite
