// What the sequencers and bridge screens do when their buttons are pressed,
// apart from the drawing: every check on the main thread, then one task on
// the button's slot. While that task runs its button waits for the result.
#pragma once

#include <optional>
#include <string>

#include "app/state/wallet_app.h"
#include "operations/pipeline/send_pipeline.h"
#include "wallet/runtime/gui_context.h"

namespace orbanite::app {

// "≈ $ {:.2} USD" for a typed ORBA amount, when it parses and the coin
// price is known (above 0); nothing otherwise.
std::optional<std::string> usd_estimate(std::string_view typed_amount, double coin_price_usd);

// "🔍 Interroger le Tribunal VRF du L1".
void submit_l2_status(WalletApp& app, const GuiContext& gui);
// "🔒 Staker & Rejoindre L2".
void submit_stake(WalletApp& app, const GuiContext& gui);
// "🔓 Retirer (Unstake)".
void submit_unstake(WalletApp& app, const GuiContext& gui);
// "🔒 Verrouiller et Transférer".
void submit_bridge(WalletApp& app, const GuiContext& gui);

}  // namespace orbanite::app
