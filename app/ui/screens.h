// The thirteen screens and the contents of the two modal windows. Each
// draws one frame of its screen inside the router's frame.
#pragma once

#include "app/state/wallet_app.h"
#include <optional>

#include "app/ui/receive_panel.h"
#include "app/ui/widgets.h"
#include "wallet/runtime/gui_context.h"

namespace orbanite::app::ui {

void vault_picker_screen(WalletApp& app, const Style& style);
void welcome_screen(WalletApp& app, const Style& style);
void unlock_screen(WalletApp& app, const Style& style);
void dashboard_screen(WalletApp& app, const Style& style);
void dex_screen(WalletApp& app, const Style& style, const GuiContext& gui);
void history_screen(WalletApp& app, const Style& style, const GuiContext& gui);
void settings_screen(WalletApp& app, const Style& style);
void send_screen(WalletApp& app, const Style& style);
void lottery_screen(WalletApp& app, const Style& style);
void messages_screen(WalletApp& app, const Style& style, const GuiContext& gui);
void sequencers_screen(WalletApp& app, const Style& style);
void bridge_screen(WalletApp& app, const Style& style);
void name_registry_screen(WalletApp& app, const Style& style, const GuiContext& gui);

void secret_seed_window(WalletApp& app, const Style& style);
// The request of "💾 Télécharger l'image QR", when it was pressed.
std::optional<QrSaveRequest> payment_qr_window(WalletApp& app, const Style& style);

}  // namespace orbanite::app::ui
