// The name-registry screen: a domain checked while it is typed, the kind of
// registration, the fee and the purchase.
#include <string>
#include <string_view>

#include "app/clipboard/clipboard.h"
#include "app/state/name_registry_actions.h"
#include "app/texts/name_registry_texts.h"
#include "app/texts/screen_texts.h"
#include "app/ui/screens.h"

namespace orbanite::app::ui {
namespace {

// The two kinds as selectable labels on one centred row, or one under the
// other where the row does not fit.
void kind_row(WalletSession& session) {
  // kind is the value stored in the session and label is what the user sees. The screen below
  // compares the stored value with "server", so the two spellings must stay the same.
  const struct {
    std::string_view kind;
    std::string_view label;
  } kinds[] = {{"wallet", texts::kNamesKindWallet}, {"server", texts::kNamesKindServer}};
  // Starts with the one gap between the two labels; a third kind would need a second gap. With a
  // spacing of 8 and widths of 100 and 120 the total is 228, so in 300 available the row moves
  // right by 36.
  float total = ImGui::GetStyle().ItemSpacing.x;
  for (const auto& kind : kinds) total += button_width(kind.label);
  const float available = ImGui::GetContentRegionAvail().x;
  const bool one_row = total <= available;
  if (one_row) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (available - total) * 0.5f);
  const RowLayout row;
  bool first = true;
  for (const auto& kind : kinds) {
    if (!first && one_row) ImGui::SameLine();
    first = false;
    const std::string label(kind.label);
    if (ImGui::Selectable(label.c_str(), session.ons_record_kind == kind.kind, 0,
                          ImVec2(button_width(kind.label) - ImGui::GetStyle().FramePadding.x * 2, 0))) {
      session.ons_record_kind = std::string(kind.kind);
    }
  }
}

// The colour for kBad is returned after the switch, so a value outside the enumeration also gives
// red.
const ImVec4& tone_colour(CheckTone tone) {
  switch (tone) {
    case CheckTone::kGood: return kGreen;
    case CheckTone::kPending: return kOrange;
    case CheckTone::kBad: break;
  }
  return kRed;
}

}  // namespace

void name_registry_screen(WalletApp& app, const Style& style, const GuiContext& gui) {
  WalletSession& session = app.session;

  heading(style, texts::kNamesHeading);
  space(10);
  text(texts::kNamesIntro, kGrey);
  space(20);
  kind_row(session);
  ImGui::Separator();
  space(15);

  text(texts::kNamesDomainLabel);
  // domain_edited runs just on the frames where input_text reports a change, not on each frame
  // drawn.
  if (input_text("domain", session.domain_input, texts::kNamesDomainHint)) domain_edited(app, MonotonicClock::now());
  if (!session.domain_check_text.empty()) {
    space(2);
    // The tone is worked out from the wording of the result, not from a stored state, so a
    // reworded check text must still be recognised by domain_check_tone.
    text(session.domain_check_text, tone_colour(domain_check_tone(session.domain_check_text)));
  }
  space(10);

  // These fields are only hidden for the other kind: what was typed stays in the session and comes
  // back when "server" is chosen again.
  if (session.ons_record_kind == "server") {
    text(texts::kNamesRelayAddressLabel);
    input_text("relay_address", session.relay_address_input, texts::kNamesRelayAddressHint);
    space(10);
    text(texts::kNamesRelayKeyLabel);
    input_text("relay_key", session.relay_key_input, texts::kNamesRelayKeyHint);
    clipboard_context_menu(session.relay_key_input);
    space(10);
  }

  text(texts::kNamesFeeLabel);
  input_text("fee", session.domain_amount, texts::kNamesFeeHint);
  // When there is no dollar value to show, the line is left out and the parts below move up.
  if (auto usd = fee_usd_text(app)) text(*usd, kGrey);
  space(20);

  // The button waits for the running purchase's result.
  ImGui::BeginDisabled(domain_purchase_running(app));
  // BeginDisabled needs its EndDisabled even when its condition is false, so no return may be
  // placed between the two.
  if (button(texts::kNamesRegister, ImVec2(250, 40))) submit_domain_purchase(app, gui);
  ImGui::EndDisabled();
  status_line(app.status_line, kRed, 15);
}

}  // namespace orbanite::app::ui
