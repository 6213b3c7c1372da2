// The messages screen apart from its drawing: the checks of its buttons.
// Each button waits for its running task's result.
#pragma once

#include "app/state/wallet_app.h"
#include "wallet/runtime/gui_context.h"

namespace orbanite::app {

// "🚀 Chiffrer et Envoyer": nothing while locked or while a message is on
// its way; both fields filled and the message within the memo cap; then the
// message is sealed and sent as typed.
void submit_message(WalletApp& app, const GuiContext& gui);

// "📂 Sélectionner un document": the file is picked and hashed off the frame;
// the hash comes back as DocumentHashed.
void pick_document(WalletApp& app);

// "⚖ Graver dans le Marbre Numérique": nothing while locked, without a hash,
// or while a proof is on its way; then the hash is sealed to the wallet.
void submit_notary(WalletApp& app, const GuiContext& gui);

}  // namespace orbanite::app
