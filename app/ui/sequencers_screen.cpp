// The sequencers screen: the L2 status query, and the bond and its
// withdrawal. The checks and the tasks are in app/state/l2_actions.
#include "app/clipboard/clipboard.h"
#include "app/state/l2_actions.h"
#include "app/texts/l2_texts.h"
#include "app/texts/screen_texts.h"
#include "app/ui/screens.h"

namespace orbanite::app::ui {
namespace {

const ImVec4 kGold = rgb(255, 215, 0);

void vrf_status_row(WalletApp& app, const GuiContext& gui) {
  // Keeps the button at the left edge; outside a RowLayout it would be centred.
  const RowLayout row;
  if (slot_button(app, JobSlot::kL2Status, texts::kVrfButton, ImVec2(0, 0))) submit_l2_status(app, gui);
}

// The child window needs its height before its text is drawn, so the text is measured first at the
// width it will wrap to. At 400 points wide it wraps at 380; three lines of 17 give 51, and the
// margins make the card 71 high.
void status_card(const WalletApp& app, const Style& style) {
  const std::string& status = app.session.l2_status_text;
  if (status.empty()) return;
  space(10);
  const float width = ImGui::GetContentRegionAvail().x;
  // ImGui takes a wrap width of zero or less as no wrapping, so a very narrow panel is held at 1.
  const float wrap = std::max(1.0f, width - 20);
  const ImVec2 size = ImGui::CalcTextSize(status.data(), status.data() + status.size(), false, wrap);
  ImGui::PushStyleColor(ImGuiCol_ChildBg, gui::to_float(style.colors.card_fill));
  ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 5.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(10, 10));
  if (ImGui::BeginChild("l2_status", ImVec2(width, size.y + 20), false,
                        ImGuiWindowFlags_AlwaysUseWindowPadding | ImGuiWindowFlags_NoScrollbar)) {
    // The node's answer, as plain text.
    ImGui::PushStyleColor(ImGuiCol_Text, kGold);
    // Zero wraps at the edge of the content region, which lies 10 points inside the card on both
    // sides and so matches the measured width.
    ImGui::PushTextWrapPos(0.0f);
    // Drawn without format handling, so a percent sign in the answer appears as it is.
    ImGui::TextUnformatted(status.data(), status.data() + status.size());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
  }
  // ImGui requires EndChild even when BeginChild returned false, so it stays outside the if.
  ImGui::EndChild();
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor();
}

void stake_unstake_row(WalletApp& app, const GuiContext& gui) {
  const RowLayout row;
  // Half of what remains after the 10-point gap, which must match the SameLine spacing below: 300
  // available give 145 per button, 400 give the cap of 180.
  const float width = std::min(180.0f, (ImGui::GetContentRegionAvail().x - 10) / 2);
  if (slot_button(app, JobSlot::kStake, texts::kStakeButton, ImVec2(width, 40))) submit_stake(app, gui);
  ImGui::SameLine(0, 10);
  if (slot_button(app, JobSlot::kUnstake, texts::kUnstakeButton, ImVec2(width, 40))) submit_unstake(app, gui);
}

}  // namespace

void sequencers_screen(WalletApp& app, const Style& style, const GuiContext& gui) {
  WalletSession& session = app.session;
  heading(style, texts::kSequencersHeading);
  space(10);
  text(texts::kSequencersIntro, kGrey);
  space(20);
  text(texts::kL2NameLabel);
  input_text("l2_name", session.l2_chain_name, "");
  space(10);
  vrf_status_row(app, gui);
  status_card(app, style);
  space(20);
  ImGui::Separator();
  space(20);

  text(texts::kBondLabel);
  input_text("stake_amount", session.stake_amount, texts::kBondHint);
  // No line is drawn when the amount yields no estimate.
  if (auto estimate = usd_estimate(session.stake_amount, app.coin_price_usd)) text(*estimate, kGrey);
  space(10);
  text(texts::kSequencerKeyLabel);
  input_text("sequencer_key", session.sequencer_key_input, texts::kSequencerKeyHint);
  clipboard_context_menu(session.sequencer_key_input);
  space(20);
  stake_unstake_row(app, gui);
  // Green for the bond's and the withdrawal's success marks as well.
  const bool success = app.status_line.starts_with("🎉") || app.status_line.starts_with("🔓");
  // status_line by itself turns green only for a leading "✅", so the two other marks are handled
  // through the colour passed in. A line whose kind is already known is coloured by that kind
  // instead.
  status_line(app.status_line, success ? kGreen : kRed, 15);
}

}  // namespace orbanite::app::ui
