// Every secret of the vault and the derivation comes back in a buffer that
// wipes itself when released: the entropy and the phrase, the master seed,
// the BIP32 keys, the PBKDF2 key and the decrypted plaintext. Changing one of
// these to a plain buffer stops this file from compiling.
#include <gtest/gtest.h>

#include <type_traits>

#include "wallet/bitcoin/bip32.h"
#include "wallet/vault/bip39.h"
#include "wallet/vault/master_seed.h"
#include "wallet/vault/phrase_text.h"
#include "wallet/vault/seed_phrase.h"
#include "wallet/vault/vault_file.h"
#include "wallet/vault/vault_tasks.h"
#include "wallet/vault/wallet_keys_text.h"

namespace orbanite::vault {
namespace {

TEST(VaultSecrets, AreHeldInWipingBuffers) {
  static_assert(std::is_same_v<decltype(vault_key({}, {})), SecretBytes>);
  static_assert(std::is_same_v<decltype(open_vault_bytes({}, {})), Result<SecretBytes>>);
  static_assert(std::is_same_v<decltype(derive_master_seed({}, {})), SecretBytes>);
  static_assert(std::is_same_v<decltype(new_seed_phrase()), SecretString>);
  static_assert(std::is_same_v<decltype(check_seed_phrase({})), Result<SecretString>>);
  static_assert(std::is_same_v<decltype(mnemonic_from_entropy({})), SecretString>);
  static_assert(std::is_same_v<decltype(entropy_from_mnemonic({})), std::optional<SecretBytes>>);
  static_assert(std::is_same_v<decltype(normalize_text({}, NormalForm::kNfc)), SecretString>);
  static_assert(std::is_same_v<decltype(PhraseWords::joined), SecretString>);
  static_assert(std::is_same_v<decltype(wallet_keys_plaintext(std::declval<const WalletKeys&>())), SecretString>);
  static_assert(std::is_same_v<decltype(bitcoin::ExtendedPrivateKey::private_key), SecretBytes>);
  static_assert(std::is_same_v<decltype(bitcoin::ExtendedPrivateKey::chain_code), SecretBytes>);
  static_assert(std::is_invocable_v<decltype(&unlock_task), std::string, SecretString, UiSender>);
  static_assert(!std::is_invocable_v<decltype(&unlock_task), std::string, std::string, UiSender>);
  SUCCEED();
}

}  // namespace
}  // namespace orbanite::vault
