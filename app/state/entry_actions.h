// What the wallet picker, the welcome forms, the unlock screen and the
// seed reveal do when their buttons are pressed, apart from the drawing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/state/wallet_app.h"

namespace orbanite::app {

// The words of a typed phrase: how many, and those not in the French list
// (as typed, in order, duplicates kept).
struct PhraseCheck {
  std::size_t count = 0;
  std::vector<std::string> unknown;
};
PhraseCheck check_phrase(std::string_view phrase);

// "🔓 Ouvrir : {}": the wallet becomes current and its password is asked.
void open_wallet(WalletApp& app, const std::string& name);
// "🗑": asks for the confirming second click on a button that names the
// wallet. Deleting a vault whose phrase was not written down loses the
// wallet for good, so one click never does it.
void request_wallet_deletion(WalletApp& app, const std::string& name);
void cancel_wallet_deletion(WalletApp& app);
// The second click: the wallet's files are removed, and the status line
// says what the deletion reported (the files it could not remove included).
void remove_wallet(WalletApp& app, const std::string& name);
// "➕ Ajouter": a new wallet name becomes current and the welcome screen
// opens. An empty alias, or one that cannot name files, does nothing.
void add_wallet(WalletApp& app);

// The create, restore and unlock buttons: inputs checked, then the task.
void submit_create(WalletApp& app);
void submit_restore(WalletApp& app);
void submit_unlock(WalletApp& app);
// "👁 Déchiffrer le Coffre" on the settings screen.
void submit_reveal(WalletApp& app);

}  // namespace orbanite::app
