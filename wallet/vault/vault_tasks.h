// The four vault tasks the screens start. Each runs on its task thread,
// blocking (derivation, PBKDF2, file access), sends exactly one message and
// ends. The wallet name is the one current when the screen started the task
// (get_active_wallet() at spawn time); it is not read again, so switching
// wallets meanwhile cannot make a task open one vault and write another.
#pragma once

#include <string>

#include "primitives/common/bytes.h"
#include "wallet/ui/ui_channel.h"

namespace orbanite::vault {

inline constexpr std::string_view kRevealFailedText = "❌ Mot de passe incorrect";

// A new wallet saved under `wallet`: Unlocked with its keys, or Failure.
// Refused, before any derivation, when `wallet` already has a vault.
void create_vault_task(std::string wallet, SecretString password, UiSender sender);
// The same from a typed phrase.
void restore_vault_task(std::string wallet, SecretString phrase, SecretString password, UiSender sender);
// Unlocked with the keys of the vault, or Failure with the vault's error text.
void unlock_task(std::string wallet, SecretString password, UiSender sender);
// SeedRevealed with the 48 words, or Failure "❌ Mot de passe incorrect"
// whatever went wrong.
void reveal_seed_task(std::string wallet, SecretString password, UiSender sender);

}  // namespace orbanite::vault
