// The current wallet's name, process-wide. Only the interface changes it;
// a task reads it once when it starts and passes the copy down.
#pragma once

#include <string>
#include <string_view>

#include "primitives/common/result.h"
#include "wallet/status/poisonable.h"

namespace orbanite {

using ActiveWalletCell = PoisonableCell<std::string>;

// Created on first use holding "Principal", never destroyed.
ActiveWalletCell& ACTIVE_WALLET_NAME();

// Makes `name` the current wallet. A name that cannot name files (see
// check_wallet_name) is refused with its French text and the current name
// stays.
Result<void> set_active_wallet(std::string_view name);

// A copy of the current name. Holders only copy or replace the name, which
// leaves it whole, so a poisoned lock still gives it.
std::string get_active_wallet();

}  // namespace orbanite
