// The messages screen: the inbox read from the chain, an encrypted message
// to send, and the notary that anchors a document's SHA-256.
#include <algorithm>

#include "app/state/jobs.h"
#include "app/state/messages_actions.h"
#include "app/state/refresh.h"
#include "app/texts/messages_texts.h"
#include "app/texts/screen_texts.h"
#include "app/clipboard/clipboard.h"
#include "app/ui/screens.h"

namespace orbanite::app::ui {
namespace {

const ImVec4 kGold = rgb(255, 215, 0);
const ImVec4 kDateGrey = rgb(96, 96, 96);

// The three tabs as selectable labels, on as many rows as the width needs.
void tab_row(WalletApp& app) {
  const struct {
    std::string_view label;
    MessagesTab tab;
  } tabs[] = {{texts::kTabInbox, MessagesTab::kInbox},
              {texts::kTabSend, MessagesTab::kSend},
              {texts::kTabNotary, MessagesTab::kNotary}};
  const RowLayout row;
  // used is the width filled so far on the current row, and 0 means the next label starts a row.
  // With a spacing of 8, labels 60 wide and 150 available, the second label fits (60 + 8 + 60 =
  // 128), but the third would need 196 and wraps, which sets used back to 0.
  const ImGuiStyle& toolkit = ImGui::GetStyle();
  float used = 0;
  for (const auto& tab : tabs) {
    const float width = ImGui::CalcTextSize(tab.label.data(), tab.label.data() + tab.label.size()).x;
    if (used > 0 && used + toolkit.ItemSpacing.x + width <= ImGui::GetContentRegionAvail().x) {
      ImGui::SameLine();
      used += toolkit.ItemSpacing.x;
    } else {
      used = 0;
    }
    used += width;
    // Selectable takes a null-terminated string, which a string_view does not promise, hence the
    // copy.
    const std::string label(tab.label);
    // The explicit width matters: with a width of 0 a Selectable stretches to the end of the row,
    // leaving no room for the next tab.
    if (ImGui::Selectable(label.c_str(), app.session.messages_tab == tab.tab, 0, ImVec2(width, 0))) {
      app.session.messages_tab = tab.tab;
    }
  }
}

void inbox_item(const InboxItem& item, const std::string& id, const Style& style) {
  const Card card(id, ImGui::GetColorU32(gui::to_float(style.colors.card_fill)), 12, 8);
  // Any kind other than "MSG" is shown as a certificate.
  const bool message = item.kind == "MSG";
  const std::string_view kind = message ? texts::kInboxMessage : texts::kInboxCertificate;
  text(kind, message ? kCyan : kGold);
  // The date is measured in the font it is drawn with below; measured in another size it would
  // miss the right edge.
  ImGui::PushFont(style.font(12));
  const float date_width = ImGui::CalcTextSize(item.date_text.data(), item.date_text.data() + item.date_text.size()).x;
  ImGui::PopFont();
  // An offset of 0 makes SameLine place the date right after the kind, so a date wider than the
  // card still follows it.
  ImGui::SameLine(std::max(0.0f, ImGui::GetWindowContentRegionMax().x - date_width));
  text(item.date_text, kDateGrey, style.font(12));
  space(5);
  text(item.content, gui::to_float(style.colors.strong_text));
  space(5);
  text(std::string(texts::kAnchoredBefore) + item.network + std::string(texts::kAnchoredMiddle) + item.block_label,
       kGrey, style.font(10));
}

// The busy test comes first, so entries already in the session stay hidden while the inbox is
// being read.
void inbox_tab(WalletApp& app, const Style& style) {
  if (app.inbox_busy) {
    text(texts::kInboxDecrypting, kCyan);
    return;
  }
  if (app.session.inbox.empty()) {
    text(texts::kInboxEmpty, kGrey);
    return;
  }
  // The area is as high as its entries, up to 450: the screen's frame fits
  // its contents, so the room left below would be none. The height is the
  // one the entries took in the last frame.
  const float guess = 24 + 3 * ImGui::GetTextLineHeightWithSpacing();
  // The distance between two cards: the 5 of the spacer, plus the toolkit's item spacing once
  // after the card and once after the spacer.
  const float gap = 5 + 2 * ImGui::GetStyle().ItemSpacing.y;
  ImGuiStorage* storage = ImGui::GetStateStorage();
  const ImGuiID content_key = ImGui::GetID("inbox_content_height");
  // Until a height has been measured, it is estimated from the count: 3 entries with a guess of 75
  // and a gap of 13 give 264, and 6 give 528, which is cut to 450 below.
  const float content =
      storage->GetFloat(content_key, static_cast<float>(app.session.inbox.size()) * (guess + gap));
  // The lower bound is 1 because BeginChild reads a height of 0 as "take all the room left".
  ImGui::BeginChild("inbox", ImVec2(0, std::clamp(content, 1.0f, 450.0f)));
  // Only the cards in view are drawn; the others keep their place.
  for (std::size_t i = 0; i < app.session.inbox.size(); ++i) {
    // The id comes from the position in the list, so a remembered height belongs to the slot and
    // not to the entry shown in it.
    const std::string id = "item" + std::to_string(i);
    const ImVec2 size(ImGui::GetContentRegionAvail().x, Card::last_height(id, guess));
    if (ImGui::IsRectVisible(size)) {
      inbox_item(app.session.inbox[i], id, style);
    } else {
      // The placeholder has the size the card would take, which keeps the scroll range steady
      // while cards come into view.
      ImGui::Dummy(size);
    }
    space(5);
  }
  // Read before EndChild, while the cursor is still the child's own. It counts the scrolled-away
  // part too, and the spacing after the last item is taken off.
  const float used = ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y;
  ImGui::EndChild();
  storage->SetFloat(content_key, used);
}

// The fields edit the session directly, so a draft survives a switch to another tab.
void send_tab(WalletApp& app, const GuiContext& gui) {
  WalletSession& session = app.session;
  text(texts::kRecipientLabel);
  input_text("recipient", session.message_recipient, texts::kRecipientHint);
  clipboard_context_menu(session.message_recipient);
  space(10);
  text(texts::kMessageLabel);
  input_multiline("message", session.message_text, "", ImVec2(ImGui::GetContentRegionAvail().x, 100));
  space(10);
  ImGui::Checkbox(texts::kMessageOnL2.data(), &session.message_on_l2);
  space(15);
  if (slot_button(app, JobSlot::kMessage, texts::kEncryptAndSend)) submit_message(app, gui);
}

void notary_tab(WalletApp& app, const Style& style, const GuiContext& gui) {
  WalletSession& session = app.session;
  text(texts::kNotaryExplanation, kGrey);
  space(15);
  if (slot_button(app, JobSlot::kDocumentHash, texts::kPickDocument)) pick_document(app);
  space(10);
  // Without a hash the rest of the tab is not drawn, so submit_notary cannot be reached from here
  // before a document has been hashed.
  if (session.document_hash.empty()) return;
  {
    // The braces end the card's lifetime here, so the checkbox and the button below stand outside
    // it.
    const Card card("document", ImGui::GetColorU32(gui::to_float(style.colors.card_fill)), 10, 5);
    text(std::string(texts::kFileBefore) + session.document_name, gui::to_float(style.colors.soft_text));
    text(std::string(texts::kHashBefore) + session.document_hash, kGold, style.font(13));
  }
  space(15);
  ImGui::Checkbox(texts::kNotaryOnL2.data(), &session.notary_on_l2);
  space(10);
  if (slot_button(app, JobSlot::kNotary, texts::kEngrave, ImVec2(300, 40))) submit_notary(app, gui);
}

}  // namespace

void messages_screen(WalletApp& app, const Style& style, const GuiContext& gui) {
  if (heading_with_refresh(style, texts::kMessagesHeading)) refresh_inbox(app, gui);
  space(15);
  // Drawn before the switch, so a click on a tab already shows its contents in the same frame.
  tab_row(app);
  ImGui::Separator();
  space(15);
  switch (app.session.messages_tab) {
    case MessagesTab::kInbox: inbox_tab(app, style); break;
    case MessagesTab::kSend: send_tab(app, gui); break;
    case MessagesTab::kNotary: notary_tab(app, style, gui); break;
  }
  status_line(app.status_line, kRed, 15);
}

}  // namespace orbanite::app::ui
