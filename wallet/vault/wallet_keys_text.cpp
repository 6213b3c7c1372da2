#include "wallet/vault/wallet_keys_text.h"

#include "primitives/json/writer.h"

namespace orbanite::vault {

SecretString wallet_keys_plaintext(const WalletKeys& keys) {
  // Room for every member escaped twice over, so that the usual keys are
  // written without a copy.
  const std::size_t texts = keys.mnemonic.size() + keys.btc_address.size() + keys.btc_pubkey_hex.size() +
                            keys.orba_address.size() + keys.master_seed_hex.size() + keys.kyber_secret_hex.size();
  json::Writer writer(json::kHoldsSecrets, 2 * texts + 256);
  keys.to_json(writer);
  SecretString plaintext;
  plaintext.mutable_str() = std::move(writer).finish();
  return plaintext;
}

Result<WalletKeys> wallet_keys_from_plaintext(std::string_view plaintext) { return WalletKeys::from_json(plaintext); }

}  // namespace orbanite::vault
