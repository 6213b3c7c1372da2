// The settings screen, the secret-seed window and the launch-script row.
#include <algorithm>
#include <string>

#include "app/state/entry_actions.h"
#include "app/state/jobs.h"
#include "app/state/miner_script.h"
#include "app/tasks/qr_jobs.h"
#include "app/texts/qr_texts.h"
#include "app/texts/screen_texts.h"
#include "app/ui/receive_panel.h"
#include "app/ui/screens.h"

namespace orbanite::app::ui {
namespace {

constexpr std::string_view kSeedQrTextureName = "seed_qr_texture";
constexpr std::string_view kLinuxTarget = "linux";
constexpr std::string_view kWindowsTarget = "windows";

std::string concat(std::string_view a, std::string_view b) { return std::string(a) + std::string(b); }

// Measures the phrase first, then draws it in a filled child window of exactly that height,
// followed by the buttons that act on it. The same font and wrap width must serve both passes, or
// the last line is cut, as the child has no scrollbar.
void revealed_phrase_view(WalletApp& app, const Style& style) {
  text(texts::kPhraseLabel);
  space(5);
  const ImVec4 strong = gui::to_float(style.colors.strong_text);
  ImGui::PushStyleColor(ImGuiCol_ChildBg, gui::to_float(style.colors.card_fill));
  ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 5.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(15, 15));
  const float width = ImGui::GetContentRegionAvail().x;
  ImGui::PushFont(style.font(14));
  // The 30 is the 15 of padding on each side: in a width of 360 the words wrap at 330, and words
  // 42 high give a child 72 high.
  const float wrap = width - 30;
  const ImVec2 words = ImGui::CalcTextSize(app.session.revealed_phrase.str().c_str(), nullptr, false, wrap);
  ImGui::PopFont();
  // A child without a border ignores WindowPadding unless AlwaysUseWindowPadding is set.
  if (ImGui::BeginChild("phrase", ImVec2(width, words.y + 30), false,
                        ImGuiWindowFlags_AlwaysUseWindowPadding | ImGuiWindowFlags_NoScrollbar)) {
    text(app.session.revealed_phrase.view(), strong, style.font(14));
  }
  // EndChild is due even when BeginChild returned false.
  ImGui::EndChild();
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor();
  space(15);
  if (button(texts::kShowQr, ImVec2(300, 40))) app.session.show_seed_window = true;
  space(5);
  if (slot_button(app, JobSlot::kQrFile, texts::kSaveSeedQr, ImVec2(300, 40))) {
    // The job gets its own clone, since the session's phrase is still needed by this view and by
    // the QR window.
    start_job(app, JobSlot::kQrFile, save_seed_qr_job(app.session.revealed_phrase.clone(), app.ui_sender));
  }
  space(5);
  if (button(texts::kHidePhrase, ImVec2(300, 40))) forget_revealed_phrase(app);
}

void reveal_form(WalletApp& app) {
  text(texts::kRevealPrompt);
  input_text("reveal_password", app.password_input, "", true);
  space(10);
  if (button(texts::kRevealButton)) submit_reveal(app);
}

}  // namespace

void settings_screen(WalletApp& app, const Style& style) {
  heading(style, texts::kSettingsHeading);
  space(10);
  text(concat(texts::kVersionPrefix, texts::kVersion), rgb(96, 96, 96), style.font(20));
  ImGui::Separator();
  space(20);
  if (app.session.seed_revealed) {
    revealed_phrase_view(app, style);
  } else {
    reveal_form(app);
  }
  space(20);
  ImGui::Separator();
  space(20);
  heading(style, texts::kMinerHeading);
  space(10);
  text(texts::kMinerExplanation, kGrey);
  space(15);
  miner_script_section(app);
  status_line(app.status_line, kRed, 10);
}

void miner_script_section(WalletApp& app) {
  // Lives to the end of the function, so both buttons start at the left, also when they are
  // stacked.
  const RowLayout row;
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  // Side by side where two fit, one above the other on a narrow window.
  const bool side_by_side = ImGui::GetContentRegionAvail().x >= 2 * 180.0f + spacing;
  if (button(texts::kLinuxScript, ImVec2(180, 40))) miner_script_clicked(app, kLinuxTarget);
  // With a spacing of 8 the pair needs 368; at 367 SameLine is skipped and the second button falls
  // below.
  if (side_by_side) ImGui::SameLine();
  if (button(texts::kWindowsScript, ImVec2(180, 40))) miner_script_clicked(app, kWindowsTarget);
}

void secret_seed_window(WalletApp& app, const Style& style) {
  const float width = qr_window_width();
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
  text(texts::kSeedWarning, kRed);
  space(10);
  const gui::TextureLookup qr = qr_texture(style.textures, app.session.revealed_phrase.view(), kSeedQrTextureName);
  // A texture that is not current is not drawn, so a code for another text is not shown as this
  // one.
  if (qr.current && qr.texture) {
    ImGui::Image(qr.texture->id, ImVec2(width, width));
  } else if (qr.no_picture()) {
    text(texts::kReceiveTooLong, kRed);
  } else {
    // Takes the same square as the finished code, so the close button does not move when the code
    // appears.
    ImGui::Dummy(ImVec2(width, width));  // the code is being made
  }
  space(15);
  // Closing clears the window's flag only; the phrase stays revealed on the settings screen.
  if (button(texts::kClose, ImVec2(width, 40))) app.session.show_seed_window = false;
  ImGui::PopTextWrapPos();
}

}  // namespace orbanite::app::ui
