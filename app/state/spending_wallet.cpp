/*
 * Builds the bundle a spend works from: the active wallet's name, its own copies of the seed and
 * key, and the cursor for that name.
 */
#include "app/state/spending_wallet.h"

#include "primitives/precondition.h"
#include "wallet/files/active_wallet.h"

namespace orbanite::app {

std::optional<ops::SpendingWallet> spending_wallet(WalletApp& app) {
  if (!app.session.wallet_keys) return std::nullopt;
  const WalletKeys& keys = *app.session.wallet_keys;
  std::string wallet_name = get_active_wallet();
  // Looked up before the name is moved away below.
  KeyCursorHandle cursor = key_cursor(app, wallet_name);
  return ops::SpendingWallet{std::move(wallet_name), keys.orba_address, SecretString(keys.master_seed_hex),
                             SecretString(keys.kyber_secret_hex), keys.wots_index, std::move(cursor)};
}

}  // namespace orbanite::app
