/*
 * Derives a wallet's Bitcoin and Kyber keys from one master seed, computed from the password and
 * the phrase together. The same phrase with another password therefore leads to other keys. A
 * given phrase is checked first, a missing one is generated, and both then take the same path; the
 * record is filled after every key has been derived, so a failure returns no partial wallet.
 */
#include "wallet/vault/derive_wallet.h"

#include "primitives/common/encoding.h"
#include "primitives/kyber/kem.h"
#include "primitives/kyber/wallet_keypair.h"
#include "wallet/bitcoin/address.h"
#include "wallet/bitcoin/bip32.h"
#include "wallet/vault/master_seed.h"
#include "wallet/vault/seed_phrase.h"

namespace orbanite::vault {
namespace {

constexpr std::string_view kKyberFailure = "Erreur génération Kyber";
// Cannot happen with the fixed path and a 64-byte seed; reported rather than
// assumed.
constexpr std::string_view kBitcoinKeyFailure = "Erreur interne de dérivation de la clé Bitcoin";

}  // namespace

// Does not validate the phrase itself; callers must pass one that is already checked or freshly
// generated.
Result<WalletKeys> derive_wallet_from_phrase(std::string_view password, std::string_view checked_phrase) {
  const SecretBytes master_seed = derive_master_seed(password, checked_phrase);

  const auto bitcoin_key = bitcoin::derive_path(master_seed, kBitcoinKeyPath);
  if (!bitcoin_key.ok()) return fail(std::string(kBitcoinKeyFailure));
  const auto bitcoin_public_key = bitcoin::compressed_public_key(bitcoin_key->private_key);
  if (!bitcoin_public_key) return fail(std::string(kBitcoinKeyFailure));

  const kyber::KeyPair kyber_keys = kyber::keypair_from_master_seed(master_seed);
  if (kyber_keys.public_key.size() != kyber::kPublicKeyBytes || kyber_keys.secret_key.size() != kyber::kSecretKeyBytes) {
    return fail(std::string(kKyberFailure));
  }

  WalletKeys keys;
  keys.mnemonic.assign(checked_phrase);
  keys.btc_address = bitcoin::p2wpkh_address(bitcoin::kTestnetHrp, *bitcoin_public_key);
  keys.btc_pubkey_hex = hex_encode(*bitcoin_public_key);
  keys.orba_address = base64url_encode(kyber_keys.public_key);
  // Secrets are encoded straight into their fields, without a temporary hex string.
  hex_encode_into(master_seed, keys.master_seed_hex);
  hex_encode_into(kyber_keys.secret_key, keys.kyber_secret_hex);
  keys.wots_index = 0;
  return keys;
}

Result<WalletKeys> derive_wallet(std::string_view password, std::optional<std::string_view> phrase) {
  if (!phrase) {
    // Held in a local because the derivation receives just a view of it.
    const SecretString fresh = new_seed_phrase();
    return derive_wallet_from_phrase(password, fresh.view());
  }
  Result<SecretString> checked = check_seed_phrase(*phrase);
  if (!checked.ok()) return fail(checked.error());
  return derive_wallet_from_phrase(password, checked->view());
}

}  // namespace orbanite::vault
