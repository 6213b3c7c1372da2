// The dashboard, history and send screens, and the dashboard's address rows.
#include <algorithm>
#include <string>
#include <vector>

#include "app/state/funds_view.h"

#include "app/clipboard/clipboard.h"
#include "app/state/jobs.h"
#include "app/tasks/qr_jobs.h"
#include "app/state/refresh.h"
#include "app/state/send_actions.h"
#include "app/texts/funds_texts.h"
#include "app/texts/screen_texts.h"
#include "app/ui/screens.h"
#include "imgui_internal.h"
#include "wallet/status/status_text.h"

namespace orbanite::app::ui {
namespace {

const ImVec4 kGold = rgb(255, 215, 0);
const ImVec4 kDarkGrey = rgb(96, 96, 96);

ImVec4 card_title_color(BalanceCardKind kind) {
  switch (kind) {
    case BalanceCardKind::kL1: return rgb(0, 240, 255);
    case BalanceCardKind::kL2: return rgb(150, 240, 50);
    case BalanceCardKind::kOns: return rgb(200, 100, 255);
    case BalanceCardKind::kBtc: return rgb(247, 147, 26);
  }
  return kGrey;
}

// ---- Dashboard ----------------------------------------------------------------

void vault_value_panel(const WalletApp& app, const Style& style, const GuiContext& gui, const DashboardView& view) {
  text(texts::kDashboardHeading, kGrey, style.font(12));
  text(view.total, gui::to_float(style.colors.strong_text), style.font(32, true));
  if (app.sync_busy) {
    // Read once a frame, and only while a refresh runs.
    const std::string progress = get_status_text();
    status_line_in_color(progress.empty() ? texts::kSyncing : std::string_view(progress), kCyan, 5, style.font(10));
    gui.request_repaint();  // the progress moves without input
  }
}

// The title on the left; the price at the right end of the same row, or
// right-aligned under the title when both do not fit side by side.
void price_line(const BalanceCard& card, const Style& style) {
  ImFont* title_font = style.font(16, true);
  ImFont* price_font = style.font(12);
  const float available = ImGui::GetContentRegionAvail().x;
  const float price_width = text_width(card.price, price_font);
  const float title_width = text_width(card.title, title_font);
  const float right = ImGui::GetWindowContentRegionMax().x - price_width;
  const RowLayout row;
  const float top = ImGui::GetCursorPosY();
  {
    gui::ScopedFont scoped(title_font);
    ImGui::PushStyleColor(ImGuiCol_Text, card_title_color(card.kind));
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(card.title.data(), card.title.data() + card.title.size());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
  }
  if (title_width + ImGui::GetStyle().ItemSpacing.x + price_width <= available) {
    const float title_height = title_font->FontSize;
    ImGui::SameLine(std::max(0.0f, right));
    // On the title's baseline, near enough: the lower edges meet.
    ImGui::SetCursorPosY(top + std::max(0.0f, title_height - price_font->FontSize));
  } else {
    ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), right));
  }
  plain(card.price, kGrey, price_font);
}

void balance_card(WalletApp& app, const Style& style, const BalanceCard& card) {
  ImGui::PushID(static_cast<int>(card.kind));
  price_line(card, style);
  space(10);
  if (card.kind != BalanceCardKind::kOns) {
    if (card.has_address_row) address_row(app, shortened_address(card.address), card.address, card.scheme);
    space(15);
  }
  text(card.balance, gui::to_float(style.colors.strong_text), style.font(24, true));
  text(card.dollars, kGrey);
  ImGui::PopID();
}

void card_separator() {
  space(15);
  ImGui::Separator();
  space(15);
}

}  // namespace

void address_row(WalletApp& app, std::string_view shown, std::string_view address, std::string_view scheme) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const auto button_width = [&](std::string_view label) {
    return ImGui::CalcTextSize(label.data(), label.data() + label.size()).x + style.FramePadding.x * 2;
  };
  const float buttons = button_width(texts::kCopyAddress) + style.ItemSpacing.x + button_width(texts::kAddressQr);
  const float shown_width = ImGui::CalcTextSize(shown.data(), shown.data() + shown.size()).x;
  const RowLayout row;
  ImGui::AlignTextToFramePadding();
  ImGui::PushStyleColor(ImGuiCol_Text, kDarkGrey);
  ImGui::TextUnformatted(shown.data(), shown.data() + shown.size());
  ImGui::PopStyleColor();
  // On a narrow window the buttons go under the address rather than shrink.
  if (shown_width + style.ItemSpacing.x + buttons <= ImGui::GetContentRegionAvail().x) ImGui::SameLine();
  if (button(texts::kCopyAddress, "copy")) {
    ImGui::SetClipboardText(std::string(address).c_str());
    note_address_copied(app);
  }
  ImGui::SameLine();
  if (button(texts::kAddressQr, "qr")) open_payment_qr(app, scheme, address);
}

void dashboard_screen(WalletApp& app, const Style& style, const GuiContext& gui) {
  const DashboardView view = dashboard_view(app);
  vault_value_panel(app, style, gui, view);
  space(15);
  {
    const RowLayout left_aligned;
    text(view.supply, gui::to_float(style.colors.soft_text));
    text(view.jackpot, kGold);
  }
  space(25);
  ImGui::Separator();
  space(15);
  for (std::size_t i = 0; i < view.cards.size(); ++i) {
    if (i > 0) card_separator();
    balance_card(app, style, view.cards[i]);
  }
  // A text without an outcome is green whatever it says, on this screen.
  status_line_in_color(app.status_line, kGreen, 15);
}

// ---- History ------------------------------------------------------------------

namespace {

// Every card has the same height, so the list is clipped to what is visible
// without measuring the entries.
struct HistoryCardLayout {
  ImFont* label;
  ImFont* date;
  ImFont* source;
  ImFont* amount;
  float line_gap;
  float height;

  explicit HistoryCardLayout(const Style& style)
      : label(style.font(gui::kBodyTextSize, true)),
        date(style.font(12)),
        source(style.font(10)),
        amount(style.font(18, true)),
        line_gap(ImGui::GetStyle().ItemSpacing.y),
        height(kMargin * 2 + label->FontSize + date->FontSize + source->FontSize + amount->FontSize + line_gap * 3) {}

  static constexpr float kMargin = 12.0f;
  static constexpr float kRounding = 8.0f;
  static constexpr float kGapAfter = 5.0f;
};

// One entry: the label, the date and the source on the left, the amount
// right-aligned under them (beside them it does not fit the frame's width).
void history_card(const HistoryEntry& entry, const HistoryCardLayout& layout, const Style& style, float width) {
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 at = ImGui::GetCursorScreenPos();
  draw->AddRectFilled(at, ImVec2(at.x + width, at.y + layout.height), gui::to_packed(style.colors.card_fill),
                      HistoryCardLayout::kRounding);
  const float left = at.x + HistoryCardLayout::kMargin;
  const float right = at.x + width - HistoryCardLayout::kMargin;
  float y = at.y + HistoryCardLayout::kMargin;
  // Texts from the chain scan: drawn as they are, cut with an ellipsis at the
  // card's edge.
  const auto line = [&](ImFont* font, const ImVec4& color, std::string_view value) {
    gui::ScopedFont scoped(font);
    ImGui::PushStyleColor(ImGuiCol_Text, color);
    const ImVec2 size = ImGui::CalcTextSize(value.data(), value.data() + value.size());
    // Clipped at the card's lower edge, not the line's: descenders and
    // brackets reach below the font size.
    ImGui::RenderTextEllipsis(draw, ImVec2(left, y), ImVec2(right, at.y + layout.height), right, right, value.data(),
                              value.data() + value.size(), &size);
    ImGui::PopStyleColor();
    y += font->FontSize + layout.line_gap;
  };
  line(layout.label, history_available(entry) ? kGreen : kGrey, entry.label);
  line(layout.date, kDarkGrey, entry.date_text);
  const std::string source = std::string(texts::kSourcePrefix) + entry.block_text;
  line(layout.source, kGrey, source);
  const std::string amount = history_amount(entry);
  {
    gui::ScopedFont scoped(layout.amount);
    const float amount_width = ImGui::CalcTextSize(amount.c_str()).x;
    draw->AddText(ImVec2(std::max(left, right - amount_width), y), gui::to_packed(style.colors.strong_text),
                  amount.c_str());
  }
  ImGui::Dummy(ImVec2(width, layout.height + HistoryCardLayout::kGapAfter));
}

// How tall the list may be so that it ends, with the status line under it,
// at the lower edge of the central panel. Measured from the panel's top, so
// scrolling the panel does not change it.
float list_room(const WalletApp& app) {
  ImGuiWindow* frame = ImGui::GetCurrentWindow();
  ImGuiWindow* panel = frame->ParentWindow;
  if (!panel) return ImGui::GetMainViewport()->Size.y;
  const float frame_top = frame->Pos.y - panel->Pos.y + panel->Scroll.y;
  const float below = frame->WindowPadding.y + 10 + ImGui::GetStyle().ItemSpacing.y * 2 +
                      (app.status_line.empty() ? 0 : 10 + ImGui::GetTextLineHeightWithSpacing() * 2);
  return panel->Size.y - frame_top - ImGui::GetCursorPosY() - below;
}

void history_list(const WalletApp& app, const std::vector<const HistoryEntry*>& entries, const Style& style) {
  const HistoryCardLayout layout(style);
  const float step = layout.height + HistoryCardLayout::kGapAfter;
  const float content = step * static_cast<float>(entries.size());
  const float height = std::min(content, std::max(step * 3, list_room(app)));
  const float width = ImGui::GetContentRegionAvail().x;
  ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  const bool open = ImGui::BeginChild("history_list", ImVec2(width, height), false, ImGuiWindowFlags_NoSavedSettings);
  ImGui::PopStyleVar();
  ImGui::PopStyleColor();
  if (open) {
    // Each card advances the cursor by exactly one step.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 0));
    const float card_width = ImGui::GetContentRegionAvail().x;
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(entries.size()), step);
    while (clipper.Step()) {
      for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
        history_card(*entries[static_cast<std::size_t>(i)], layout, style, card_width);
      }
    }
    clipper.End();
    ImGui::PopStyleVar();
  }
  ImGui::EndChild();
}

}  // namespace

void history_screen(WalletApp& app, const Style& style, const GuiContext& gui) {
  WalletSession& session = app.session;
  if (heading_with_refresh(style, texts::kHistoryHeading)) refresh_history(app, gui);
  space(15);
  const int shown = session.history_network == texts::kNetworkL1   ? 0
                    : session.history_network == texts::kNetworkL2 ? 1
                                                                   : -1;
  // Only the filter changes: no scan is started.
  switch (choice_row("network", {texts::kNetworkL1Choice, texts::kNetworkL2Choice}, shown)) {
    case 0: session.history_network = texts::kNetworkL1; break;
    case 1: session.history_network = texts::kNetworkL2; break;
    default: break;
  }
  ImGui::Separator();
  space(10);
  if (app.history_busy) {
    const RowLayout row;
    spinner(kCyan);
    ImGui::SameLine(0, 0);
    text(texts::kHistorySearching, kCyan);
    space(10);
    gui.request_repaint();  // the spinner turns without input
  }
  std::vector<const HistoryEntry*> entries;
  entries_on_network(session.history, session.history_network, entries);
  if (entries.empty()) {
    space(30);
    text(app.history_busy ? texts::kHistoryExploring : texts::kHistoryEmpty, kGrey);
  } else {
    history_list(app, entries, style);
  }
  status_line(app.status_line, kRed, 10);
}

// ---- Send ---------------------------------------------------------------------

void recipient_row(WalletApp& app, const Style&) {
  WalletSession& session = app.session;
  const ImGuiStyle& style = ImGui::GetStyle();
  const float scan_width =
      ImGui::CalcTextSize(texts::kScan.data(), texts::kScan.data() + texts::kScan.size()).x + style.FramePadding.x * 2;
  const float available = ImGui::GetContentRegionAvail().x;
  const float field_width = std::clamp(available - scan_width - style.ItemSpacing.x, 60.0f, 280.0f);
  const float row_width = field_width + style.ItemSpacing.x + scan_width;
  const RowLayout row;
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (available - row_width) * 0.5f));
  input_text("recipient", session.send_recipient,
             session.send_asset == SendAsset::kOrba ? texts::kRecipientOrbaHint : texts::kRecipientBtcHint, false,
             field_width);
  clipboard_context_menu(session.send_recipient);
  ImGui::SameLine();
  if (button(texts::kScan, "scan")) start_job(app, JobSlot::kQrScan, scan_qr_image_job(app.ui_sender));
}

void send_screen(WalletApp& app, const Style& style, const GuiContext& gui) {
  WalletSession& session = app.session;
  heading(style, texts::kSendHeading);
  space(15);
  switch (choice_row("asset", {texts::kAssetOrbaChoice, texts::kAssetBtcChoice},
                     session.send_asset == SendAsset::kOrba ? 0 : 1)) {
    case 0: session.send_asset = SendAsset::kOrba; break;
    case 1: session.send_asset = SendAsset::kBtc; break;
    default: break;
  }
  const bool orba = session.send_asset == SendAsset::kOrba;
  ImGui::Separator();
  space(15);
  text(orba ? texts::kRecipientOrbaLabel : texts::kRecipientBtcLabel);
  recipient_row(app, style);
  space(10);
  text(send_amount_label(session.send_asset));
  input_text("amount", session.send_amount, texts::kAmountHint);
  if (const auto estimate = send_estimate(app)) text(*estimate, kGrey);
  space(15);
  if (orba) {
    // Kept while BTC is chosen; they count again back on ORBA.
    checkbox(texts::kSpendFromL2, session.send_from_l2);
    checkbox(texts::kSendToL2, session.send_to_l2);
  }
  space(20);
  // The button waits for the running payment's result.
  ImGui::BeginDisabled(payment_pending(app));
  const bool pressed = button(texts::kSignAndSend, ImVec2(300, 40));
  ImGui::EndDisabled();
  if (pressed) submit_send(app, gui);
  status_line(app.status_line, kRed, 15);
}

}  // namespace orbanite::app::ui
