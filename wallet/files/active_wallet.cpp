/*
 * Keeps the current wallet name in one lock-guarded cell, which is replaced after a name check and
 * read by copy.
 */
#include "wallet/files/active_wallet.h"

#include "wallet/files/wallet_name.h"

namespace orbanite {

ActiveWalletCell& ACTIVE_WALLET_NAME() {
  static ActiveWalletCell* const cell = new ActiveWalletCell(default_wallet_name());
  return *cell;
}

Result<void> set_active_wallet(std::string_view name) {
  if (auto checked = check_wallet_name(name); !checked) return checked;
  std::string copy(name);
  // The copy is made beforehand, so under the lock there is just a non-throwing swap.
  ACTIVE_WALLET_NAME().write([&](std::string& value, bool) { value.swap(copy); });
  return {};
}

std::string get_active_wallet() {
  return ACTIVE_WALLET_NAME().read([](const std::string& value, bool) { return value; });
}

}  // namespace orbanite
