// The bridge screen: ORBA locked on the L1 for a recipient on an L2
// network. The checks and the task are in app/state/l2_actions.
#include "app/clipboard/clipboard.h"
#include "app/state/l2_actions.h"
#include "app/texts/l2_texts.h"
#include "app/texts/screen_texts.h"
#include "app/ui/screens.h"

namespace orbanite::app::ui {

void bridge_screen(WalletApp& app, const Style& style, const GuiContext& gui) {
  WalletSession& session = app.session;
  heading(style, texts::kBridgeHeading);
  space(10);
  text(texts::kBridgeIntro, kGrey);
  space(20);
  text(texts::kBridgeNetworkLabel);
  input_text("bridge_network", session.bridge_network, "");
  space(10);
  text(texts::kBridgeRecipientLabel);
  input_text("bridge_recipient", session.bridge_recipient, texts::kBridgeRecipientHint);
  clipboard_context_menu(session.bridge_recipient);
  space(10);
  text(texts::kBridgeAmountLabel);
  input_text("bridge_amount", session.bridge_amount, texts::kBridgeAmountHint);
  if (auto estimate = usd_estimate(session.bridge_amount, app.coin_price_usd)) text(*estimate, kGrey);
  space(20);
  if (slot_button(app, JobSlot::kBridge, texts::kBridgeButton, ImVec2(250, 40))) submit_bridge(app, gui);
  status_line(app.status_line, kRed, 15);
}

}  // namespace orbanite::app::ui
