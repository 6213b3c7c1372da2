#include "wallet/vault/vault_tasks.h"

#include <optional>

#include "wallet/runtime/wiped_stack.h"
#include "wallet/vault/derive_wallet.h"
#include "wallet/vault/vault_file.h"
#include "wallet/vault/wallet_keys_text.h"

namespace orbanite::vault {
namespace {

// A receiver that is gone (the window closed, the wallet was switched) just
// drops the message; the keys it held wipe themselves.
void send(const UiSender& sender, UiMessage message) { (void)sender.send(std::move(message)); }

UiMessage create_or_restore(std::string_view wallet, std::string_view password, std::optional<std::string_view> phrase) {
  // Checked again, atomically, when the file is written; this only spares
  // the user a derivation that could not be saved.
  if (vault_exists(wallet)) return UiMessage::Failure{existing_vault_text(wallet)};
  Result<WalletKeys> keys = derive_wallet(password, phrase);
  if (!keys.ok()) return UiMessage::Failure{keys.error()};
  const SecretString plaintext = wallet_keys_plaintext(*keys);
  const Result<void> saved = encrypt_and_save_vault(wallet, password, plaintext.view());
  if (!saved.ok()) return UiMessage::Failure{saved.error()};
  return UiMessage::Unlocked{std::move(keys).value()};
}

}  // namespace

// Every task below handles the phrase (typed, made, or decrypted from the
// vault): its work runs on a stack that is wiped when it ends, so the local
// buffers of ICU, OpenSSL and the derivation leave no words behind.

void create_vault_task(std::string wallet, SecretString password, UiSender sender) {
  run_on_wiped_stack([&] { send(sender, create_or_restore(wallet, password.view(), std::nullopt)); });
}

void restore_vault_task(std::string wallet, SecretString phrase, SecretString password, UiSender sender) {
  run_on_wiped_stack([&] { send(sender, create_or_restore(wallet, password.view(), phrase.view())); });
}

void unlock_task(std::string wallet, SecretString password, UiSender sender) {
  run_on_wiped_stack([&] {
    Result<WalletKeys> keys = open_vault(wallet, password.view());
    if (!keys.ok()) return send(sender, UiMessage::Failure{keys.error()});
    send(sender, UiMessage::Unlocked{std::move(keys).value()});
  });
}

void reveal_seed_task(std::string wallet, SecretString password, UiSender sender) {
  run_on_wiped_stack([&] {
    const Result<WalletKeys> keys = open_vault(wallet, password.view());
    if (!keys.ok()) return send(sender, UiMessage::Failure{std::string(kRevealFailedText)});
    send(sender, UiMessage::SeedRevealed{SecretString(keys->mnemonic)});
  });
}

}  // namespace orbanite::vault
