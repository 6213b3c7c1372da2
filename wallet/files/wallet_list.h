// The wallets found on disk, the move of the older single-wallet files, and
// the deletion of one wallet's files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "primitives/common/result.h"

namespace orbanite {

// The names of the wallets whose "{name}.vault" lies in the wallet folder, in
// the folder's listing order, after moving the legacy files to "Principal".
// Only the final ".vault" is removed; names that could not name a wallet's
// files are left out. Never fails; creates nothing when the folder is absent.
std::vector<std::string> list_wallets();

// Moves the older layout's ".orbanite_vault", ".orbanite_spends" and
// ".orbanite_wots_index" to Principal's names. A file already present under
// the new name is never replaced: the legacy file then moves to the first free
// "Principal-ancien", "Principal-ancien-2", ... of the same kind, which lists
// as a wallet of its own. list_wallets calls it first.
void migrate_legacy_files();

// Once at start, before the wallet list is first read: removes the temporary
// files that a process killed mid-save left in the wallet folder (they hold
// full copies of caches and secrets), and narrows every regular file of the
// folder to owner-only, as the folder itself is. Links are never followed.
void tidy_wallet_folder();

// Removes the wallet's files ("{}.vault", "{}.spends", "{}.wots",
// "{}.cache", "{}_chain.json", "{}_swap_secrets.json" and the name-service
// requests it signed, "{}_ons_requests.json"), and the stale
// temporary files of the folder, which may be copies of them. A swap-secrets
// file that may hold a secret is kept: a swap secret is the only claim on
// what its swap pays, and the wallet restored under this name can still use
// it. Gives "Le portefeuille '{}' a été supprimé." when nothing else is
// left, or a failure naming each file that could not be removed, with its
// system error. Fails with "Impossible d'accéder au dossier système."
// without a data directory, and refuses a name check_wallet_name refuses.
struct WalletDeletion {
  std::string text;
  std::string kept_swap_secrets;  // the file name of the swap secrets kept; empty when none
};
Result<WalletDeletion> delete_wallet(std::string_view wallet);

}  // namespace orbanite
