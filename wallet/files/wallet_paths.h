// Where the wallet's files live: <data directory>/orbanite_wallet/, the data
// directory being $XDG_DATA_HOME when it is absolute, else the .local/share
// folder of the home folder ($HOME when set and not empty, else the
// account's home).
//
// Every builder takes the wallet name as an argument: a task takes the name
// once when it starts and passes it down, so switching wallets mid-task cannot
// split its files between two wallets.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "primitives/common/result.h"

namespace orbanite {

inline constexpr std::string_view kWalletFolderName = "orbanite_wallet";
inline constexpr std::string_view kActiveSwapsFileName = "active_swaps_cache.json";

// $HOME when set and not empty, else the home folder of the account database
// (getpwuid_r); nothing when neither gives one.
std::optional<std::filesystem::path> home_folder();

// The data directory, or nothing when no rule gives one.
std::optional<std::filesystem::path> data_directory();

// <data directory>/orbanite_wallet, not created. Fails with
// "Impossible de trouver le dossier système" when there is no data directory.
Result<std::filesystem::path> wallet_folder();

// The wallet folder, created (0700) with its missing parents when absent.
// Fails with the system error's text when it cannot be created.
Result<std::filesystem::path> ensure_wallet_folder();

// Per-wallet files. Each refuses a name that check_wallet_name refuses.
// The first two create the wallet folder when missing.
Result<std::filesystem::path> vault_path(std::string_view wallet);         // {wallet}.vault
Result<std::filesystem::path> swap_secrets_path(std::string_view wallet);  // {wallet}_swap_secrets.json
Result<std::filesystem::path> wallet_cache_path(std::string_view wallet);  // {wallet}.cache
Result<std::filesystem::path> chain_cache_path(std::string_view wallet);   // {wallet}_chain.json
Result<std::filesystem::path> wots_index_path(std::string_view wallet);    // {wallet}.wots
Result<std::filesystem::path> ons_requests_path(std::string_view wallet);  // {wallet}_ons_requests.json

// Shared by every wallet name holding one set of WOTS keys, `key_set` naming
// the set (64 lowercase hex digits); hidden, as no wallet name starts with a
// dot. Neither creates the wallet folder.
Result<std::filesystem::path> key_set_lock_path(std::string_view key_set);   // .keys-{key_set}.lock
Result<std::filesystem::path> key_set_index_path(std::string_view key_set);  // .keys-{key_set}.wots

// For the interface on the main thread: the current wallet's swap-secrets file.
Result<std::filesystem::path> swap_secrets_path();

// The swap list shared by all wallets, beside the swap-secrets files (the
// wallet folder is created when missing).
Result<std::filesystem::path> active_swaps_cache_path();

}  // namespace orbanite
