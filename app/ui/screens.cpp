/*
 * Draws the wallet list, the first-run forms and the unlock form, and supplies the payment-QR
 * wrapper and the job-slot button. The screen functions run once per frame: they read WalletApp,
 * draw their controls and pass a press on to an action such as open_wallet or submit_create. What
 * must last between frames lives in WalletApp: welcome_view selects the form, deletion_armed marks
 * a wallet row awaiting confirmation, and status_line holds the latest message. The create,
 * restore and unlock forms share password_input, so text typed in one is what the others read.
 */
#include "app/ui/screens.h"

#include <string>
#include <vector>

#include "app/clipboard/clipboard.h"
#include "app/state/entry_actions.h"
#include "app/state/jobs.h"
#include "app/tasks/qr_jobs.h"
#include "app/state/refresh.h"
#include "app/texts/frame_texts.h"
#include "app/texts/screen_texts.h"
#include "app/ui/receive_panel.h"
#include "imgui_internal.h"
#include "wallet/files/wallet_list.h"
#include "wallet/vault/phrase_text.h"

namespace orbanite::app::ui {
namespace {

std::string concat(std::initializer_list<std::string_view> parts) {
  std::string joined;
  for (auto part : parts) joined += part;
  return joined;
}

void welcome_choice(WalletApp& app, const Style& style) {
  heading(style, texts::kWelcomeHeading);
  space(20);
  if (button(texts::kWelcomeCreate, ImVec2(300, 50))) {
    app.welcome_view = WelcomeView::kCreate;
    // The line is shared by the three views, so a message shown here would otherwise reappear
    // under the form that opens.
    app.status_line.clear();
  }
  space(10);
  if (button(texts::kWelcomeRestore, ImVec2(300, 50))) {
    app.welcome_view = WelcomeView::kRestore;
    app.status_line.clear();
  }
  space(10);
  if (button(texts::kWelcomeScan, ImVec2(300, 50))) start_job(app, JobSlot::kQrScan, scan_qr_image_job(app.ui_sender));
  status_line(app.status_line, kRed, 15);
}

void welcome_create(WalletApp& app, const Style& style) {
  // The rest of this form is still drawn in the current frame; welcome_screen has already passed
  // its kChoice test, so the choice appears on the next one.
  if (button(texts::kBack)) app.welcome_view = WelcomeView::kChoice;
  space(10);
  heading(style, texts::kCreateHeading);
  space(15);
  input_text("password", app.password_input, texts::kStrongPasswordHint, true);
  input_text("confirm", app.password_confirm, texts::kConfirmPasswordHint, true);
  // entered() asks about the last item drawn, here the confirm field. It must come before space(),
  // whose Dummy would become that item.
  const bool enter = entered();
  space(10);
  text(texts::kCreatePasswordNote, kOrange);
  space(10);
  // The button stands left of || so that it is drawn even on the frame Enter is pressed; the other
  // way round, short-circuiting would skip it.
  if (button(texts::kGenerateKeys, ImVec2(300, 40)) || enter) submit_create(app);
  status_line(app.status_line, kCyan, 10);
}

void welcome_restore(WalletApp& app, const Style& style) {
  if (button(texts::kBack)) app.welcome_view = WelcomeView::kChoice;
  space(10);
  heading(style, texts::kRestoreHeading);
  space(15);
  input_multiline("phrase", app.restore_phrase, texts::kPhraseHint, ImVec2(300, 100));
  if (!ImGui::IsItemActive()) {
    // Normalised while the field is not being edited, so the cursor of
    // the toolkit's copy stays valid.
    SecretString nfc = vault::normalize_text(app.restore_phrase.view(), vault::NormalForm::kNfc);
    // Normalising can change the bytes: an "e" followed by a combining acute accent becomes the
    // single character "é". The field is replaced only when that happened.
    if (nfc.view() != app.restore_phrase.view()) app.restore_phrase = std::move(nfc);
  }
  clipboard_context_menu(app.restore_phrase);
  // Unknown words take precedence over the count. With every word known, 47 words show the
  // counter, while 0 or 48 show nothing. Both messages are hints: the restore button below stays
  // enabled.
  const PhraseCheck check = check_phrase(app.restore_phrase.view());
  if (!check.unknown.empty()) {
    std::string listed;
    for (const auto& word : check.unknown) {
      if (!listed.empty()) listed += ", ";
      listed += word;
    }
    space(10);
    text(concat({texts::kUnknownWordsPrefix, listed}), kRed);
  } else if (check.count != 0 && check.count != 48) {
    space(10);
    text(concat({texts::kCounterPrefix, std::to_string(check.count), texts::kCounterSuffix}), kOrange);
  }
  space(15);
  input_text("password", app.password_input, texts::kOriginalPasswordHint, true);
  space(5);
  input_text("confirm", app.password_confirm, texts::kConfirmHint, true);
  const bool enter = entered();
  space(20);
  if (button(texts::kRestoreVault, ImVec2(300, 40)) || enter) submit_restore(app);
  status_line(app.status_line, kCyan, 10);
}


}  // namespace

// Deleting takes two presses. The delete button requests it for a name, and the row whose name
// equals deletion_armed then offers confirm and cancel in place of open and delete.
void vault_picker_screen(WalletApp& app, const Style& style) {
  heading(style, texts::kPickerHeading);
  space(20);
  // A copy: removing a wallet below rereads the list.
  const std::vector<std::string> wallets = app.wallet_names;
  for (std::size_t i = 0; i < wallets.size(); ++i) {
    const std::string& name = wallets[i];
    ImGui::PushID(static_cast<int>(i));  // two rows never share an id, whatever their names
    // Turns off the widgets' own centring until the end of this pass, since the row is centred as
    // a whole below. In a narrow window the open button would otherwise be centred alone and push
    // the delete button past the edge.
    const RowLayout row;
    const float delete_width = 45;
    // With 600 points available and a spacing of 8, the open button gets min(250, 547) = 250, the
    // row is 303 wide and starts 148.5 in. With 200 available it shrinks to 147 and the row fills
    // the line.
    const float open_width = std::min(250.0f, ImGui::GetContentRegionAvail().x - delete_width -
                                                  ImGui::GetStyle().ItemSpacing.x);
    const float row_width = open_width + ImGui::GetStyle().ItemSpacing.x + delete_width;
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (ImGui::GetContentRegionAvail().x - row_width) * 0.5f));
    if (app.deletion_armed == name) {
      ImGui::PushStyleColor(ImGuiCol_Button, kDarkRed);
      // The fixed id keeps the button's identity apart from its label, which contains the wallet
      // name.
      const bool confirmed = button(concat({texts::kPickerConfirmBefore, name, texts::kPickerConfirmAfter}), "confirm",
                                    ImVec2(open_width, 45));
      ImGui::PopStyleColor();
      ImGui::SameLine();
      const bool cancelled = button(texts::kPickerCancel, "cancel", ImVec2(delete_width, 45));
      if (confirmed) remove_wallet(app, name);
      if (cancelled) cancel_wallet_deletion(app);
    } else {
      if (button(concat({texts::kPickerOpenPrefix, name}), "open", ImVec2(open_width, 45))) open_wallet(app, name);
      ImGui::SameLine();
      ImGui::PushStyleColor(ImGuiCol_Button, kDarkRed);
      const bool erase = button(texts::kPickerDelete, "delete", ImVec2(delete_width, 45));
      ImGui::PopStyleColor();
      if (erase) request_wallet_deletion(app, name);
    }
    ImGui::PopID();
    space(10);
  }
  // Light red applies only while the line's kind is unknown; a known success is drawn green and a
  // known failure red.
  status_line_in_color(app.status_line, kLightRed, 5);
  ImGui::Separator();
  space(15);
  text(texts::kPickerCreateLabel, kGrey);
  space(5);
  // The field is drawn before the button, so the button's width is worked out ahead with the same
  // sum draw_button uses: label plus padding on both sides.
  const float add_width = ImGui::CalcTextSize(texts::kPickerAdd.data(), texts::kPickerAdd.data() + texts::kPickerAdd.size()).x +
                          ImGui::GetStyle().FramePadding.x * 2;
  const RowLayout row;
  // The field takes what the button leaves, but at least 60 points: 400 available, an 80-point
  // button and a spacing of 8 leave 312.
  input_text("alias", app.new_wallet_alias, texts::kPickerAliasHint, false,
             std::max(60.0f, ImGui::GetContentRegionAvail().x - add_width - ImGui::GetStyle().ItemSpacing.x));
  ImGui::SameLine();
  if (button(texts::kPickerAdd)) add_wallet(app);
}

void welcome_screen(WalletApp& app, const Style& style) {
  // Tested in order within one frame: a button that changes the view shows
  // the next view's controls at once.
  if (app.welcome_view == WelcomeView::kChoice) welcome_choice(app, style);
  if (app.welcome_view == WelcomeView::kCreate) welcome_create(app, style);
  if (app.welcome_view == WelcomeView::kRestore) welcome_restore(app, style);
}

void unlock_screen(WalletApp& app, const Style& style) {
  heading(style, texts::kUnlockHeading);
  space(20);
  input_text("password", app.password_input, texts::kStrongPasswordHint, true);
  // Read straight after the password field, for the same reason as in welcome_create.
  const bool enter = entered();
  space(20);
  if (button(texts::kOpenVault) || enter) submit_unlock(app);
  status_line(app.status_line, kRed, 10);
}

std::optional<QrSaveRequest> payment_qr_window(WalletApp& app, const Style& style, float max_height) {
  // Not a recursion: the ReceivePanelFields argument selects the receive panel's overload, and its
  // save request is returned unchanged.
  return payment_qr_window(ReceivePanelFields{app.session.receive_uri, app.session.receive_amount,
                                              app.session.show_payment_qr, app.coin_price_usd, app.btc_price_usd},
                           style, max_height);
}

bool slot_button(const WalletApp& app, JobSlot slot, std::string_view label, ImVec2 size) {
  // Read once, so the greyed look and the result agree within the frame even though the press is
  // evaluated after drawing.
  const bool busy = app.jobs.busy(slot);
  ImGui::BeginDisabled(busy);
  const bool pressed = button(label, size);
  ImGui::EndDisabled();
  return pressed && !busy;
}

}  // namespace orbanite::app::ui
