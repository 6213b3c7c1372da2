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
void dashboard_screen(WalletApp& app, const Style& style, const GuiContext& gui);
void dex_screen(WalletApp& app, const Style& style, const GuiContext& gui);
void history_screen(WalletApp& app, const Style& style, const GuiContext& gui);
void settings_screen(WalletApp& app, const Style& style);
void send_screen(WalletApp& app, const Style& style, const GuiContext& gui);
void lottery_screen(WalletApp& app, const Style& style, const GuiContext& gui);
void messages_screen(WalletApp& app, const Style& style, const GuiContext& gui);
void sequencers_screen(WalletApp& app, const Style& style, const GuiContext& gui);
void bridge_screen(WalletApp& app, const Style& style, const GuiContext& gui);
void name_registry_screen(WalletApp& app, const Style& style, const GuiContext& gui);

// The send screen's recipient field and its scan button.
void recipient_row(WalletApp& app, const Style& style);
// One address line of the dashboard: `shown` (a shortened address), then a
// button that copies `address` and one that opens the payment-QR window on
// `scheme` followed by `address`. The caller gives each row its own id.
void address_row(WalletApp& app, std::string_view shown, std::string_view address, std::string_view scheme);

void secret_seed_window(WalletApp& app, const Style& style);
// "🐧 Script Linux (.sh)" and "💻 Script Windows (.bat)".
void miner_script_section(WalletApp& app);
// The request of "💾 Télécharger l'image QR", when it was pressed.
std::optional<QrSaveRequest> payment_qr_window(WalletApp& app, const Style& style, float max_height = 0);

// A button that stays disabled while its slot is busy (the task it started
// runs, or a posting slot's repress guard holds); true when pressed while
// the slot is free.
bool slot_button(const WalletApp& app, JobSlot slot, std::string_view label, ImVec2 size = ImVec2(0, 0));

}  // namespace orbanite::app::ui
