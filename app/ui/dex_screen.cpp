// The DEX screen: order entry, the wallet's swaps, the public order book.
// The lists can be long: the book is drawn through a list clipper, and a
// swap frame out of sight only keeps its place.
#include <algorithm>
#include <string>

#include "app/qr/payment_uri.h"
#include "app/state/dex_actions.h"
#include "app/state/refresh.h"
#include "app/texts/dex_texts.h"
#include "app/texts/screen_texts.h"
#include "app/ui/receive_panel.h"
#include "app/ui/screens.h"
#include "imgui_internal.h"

namespace orbanite::app::ui {
namespace {

const ImVec4 kSwapOrange = rgb(247, 147, 26);
constexpr float kCardMargin = 10.0f;
constexpr float kCardRadius = 5.0f;
constexpr double kFlamesPerOrba = 1'000'000'000.0;
constexpr double kSatsPerBtc = 100'000'000.0;

// Items of a row that wraps: each goes on the current line when it fits,
// else on the next one.
class FlowRow {
 public:
  void place(float width) {
    if (!first_) {
      const float room = ImGui::GetContentRegionMax().x - (last_end_ - ImGui::GetWindowPos().x) -
                         ImGui::GetStyle().ItemSpacing.x;
      if (width <= room) ImGui::SameLine();
    }
    first_ = false;
  }
  // After the item placed last was drawn.
  void mark() { last_end_ = ImGui::GetItemRectMax().x; }
  void text(std::string_view value, const ImVec4& color) {
    place(text_width(value));
    plain(value, color);
    mark();
  }
  void text(std::string_view value) { text(value, ImGui::GetStyleColorVec4(ImGuiCol_Text)); }

 private:
  bool first_ = true;
  float last_end_ = 0;
};

// A card of `fill` around what `content` draws, as wide as what is left.
template <typename Content>
void card(const gui::Rgba& fill, Content&& content) {
  const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x);
  filled_group(width, ImGui::ColorConvertFloat4ToU32(gui::to_float(fill)), kCardMargin, kCardRadius, [&](ImVec2) {
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + std::max(1.0f, width - 2 * kCardMargin));
    content();
    ImGui::PopTextWrapPos();
  });
}

void side_buttons(WalletSession& session) {
  const RowLayout row;
  FlowRow flow;
  // Each label in the middle of its box, the padding even on both sides.
  ImGui::PushStyleVar(ImGuiStyleVar_SelectableTextAlign, ImVec2(0.5f, 0.5f));
  for (const auto& [label, side] : {std::pair{texts::kSideBuy, DexSide::kBuy}, std::pair{texts::kSideSell, DexSide::kSell}}) {
    const ImVec2 size(button_width(label), ImGui::GetFrameHeight());
    flow.place(size.x);
    const std::string id(label);
    if (ImGui::Selectable(id.c_str(), session.dex_side == side, 0, size)) session.dex_side = side;
    flow.mark();
  }
  ImGui::PopStyleVar();
}

// A label, its field and, when given, a grey note after them (on the next
// line when the row has no room left).
void labelled_field(std::string_view label, std::string_view id, std::string& value, std::string_view note = {}) {
  const RowLayout row;
  FlowRow flow;
  ImGui::AlignTextToFramePadding();
  flow.text(label);
  flow.place(std::min(200.0f, ImGui::GetContentRegionAvail().x));
  input_text(id, value, "", false, 200);
  flow.mark();
  if (!note.empty()) flow.text(note, kGrey);
}

void order_entry(WalletApp& app, const Style& style, const GuiContext& gui) {
  WalletSession& session = app.session;
  space(10);
  text(texts::kPlaceOrderHeading, kCyan, style.font(gui::kBodyTextSize, true));
  space(5);
  side_buttons(session);
  space(10);
  std::string estimate;
  if (const auto amount = parse_typed_amount(session.order_amount_input); amount && app.coin_price_usd > 0) {
    estimate = usd_estimate_text(*amount * app.coin_price_usd);
  }
  labelled_field(texts::kAmountLabel, "order_amount", session.order_amount_input, estimate);
  space(5);
  labelled_field(texts::kPriceLabel, "order_price", session.order_price_input);
  space(10);
  ImGui::BeginDisabled(!order_submit_enabled(app));
  if (button(texts::kSubmitOrder)) submit_order(app, gui);
  ImGui::EndDisabled();
}

void hover_text(std::string_view hint) {
  if (!ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) return;
  ImGui::BeginTooltip();
  plain(hint);
  ImGui::EndTooltip();
}

void swap_htlc_panel(WalletApp& app, const GuiContext& gui, const SwapContract& swap, SwapRole role,
                     const OrbaLockStart& start) {
  if (role == SwapRole::kBuyer) {
    ImGui::BeginDisabled(!lock_enabled(app, swap.htlc_hash));
    if (button(texts::kLockBtc)) lock_btc(app, gui, swap);
    ImGui::EndDisabled();
    space(5);
    text(texts::kWaitingOrbaDeposit, kGrey);
  } else if (role == SwapRole::kSeller) {
    ImGui::BeginDisabled(!orba_lock_enabled(app, swap.htlc_hash, start));
    if (button(texts::kLockOrba)) lock_orba(app, gui, swap, start);
    ImGui::EndDisabled();
    ImGui::BeginDisabled(!refund_enabled(app));
    if (button(texts::kRefundOrba)) refund_orba(app, gui, swap);
    ImGui::EndDisabled();
    hover_text(texts::kRefundHint);
    space(5);
    text(texts::kWaitingBuyerSecret, kGrey);
  }
}

// Without open keys, or for a swap that is neither the wallet's purchase
// nor its sale, the frame shows the figures only: no part, no action.
void swap_rows(WalletApp& app, const Style& style, const GuiContext& gui, const SwapContract& swap,
               const OrbaLockStart& start) {
  const SwapRole role = swap_role(swap, app.session.wallet_keys);
  if (role != SwapRole::kNone) {
    text(role == SwapRole::kBuyer ? texts::kRoleBuyer : texts::kRoleSeller, ImGui::GetStyleColorVec4(ImGuiCol_Text),
         style.font(gui::kBodyTextSize, true));
  }
  {
    const RowLayout row;
    FlowRow flow;
    const double orba = static_cast<double>(swap.orba_amount_flames) / kFlamesPerOrba;
    flow.text(swap_orba_text(swap.orba_amount_flames));
    flow.text(worth_in_brackets(orba, app.coin_price_usd), kGrey);
    flow.text(texts::kSwapArrow);
    flow.text(std::to_string(swap.btc_amount_sats) + std::string(texts::kSatsAfter));
    flow.text(worth_in_brackets(static_cast<double>(swap.btc_amount_sats) / kSatsPerBtc, app.btc_price_usd), kGrey);
  }
  text(htlc_hash_text(swap.htlc_hash), kGrey, style.font(10));
  const RowLayout row;
  swap_htlc_panel(app, gui, swap, role, start);
}

void swap_list(WalletApp& app, const Style& style, const GuiContext& gui) {
  const std::vector<SwapContract>& swaps = app.session.my_swaps;
  if (swaps.empty()) {
    text(texts::kNoSwaps, kGrey);
    return;
  }
  const OrbaLockStart start = orba_lock_start();
  ImGuiStorage* storage = ImGui::GetStateStorage();
  for (std::size_t i = 0; i < swaps.size(); ++i) {
    ImGui::PushID(static_cast<int>(i));
    const ImGuiID height_key = ImGui::GetID("swap_height");
    const float known = storage->GetFloat(height_key, 0.0f);
    const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x);
    if (known > 0 && !ImGui::IsRectVisible(ImVec2(width, known))) {
      ImGui::Dummy(ImVec2(width, known));  // out of sight: its place only
    } else {
      const float top = ImGui::GetCursorPosY();
      card(style.colors.card_fill, [&] { swap_rows(app, style, gui, swaps[i], start); });
      storage->SetFloat(height_key, ImGui::GetCursorPosY() - top - ImGui::GetStyle().ItemSpacing.y);
    }
    ImGui::PopID();
    space(5);
  }
}

std::string upper_ascii(std::string_view value) {
  std::string upper(value);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// One row of the book, a frame high: the texts cut where the delete button
// of an own order begins, so the button stays in reach on a narrow window.
void order_row(WalletApp& app, const GuiContext& gui, const Order& order, std::size_t index) {
  const bool own = is_own_order(order, app.session.wallet_keys);
  const float delete_width = button_width(texts::kCancelOrder);
  const float left = ImGui::GetCursorScreenPos().x;
  const float right = left + ImGui::GetContentRegionAvail().x;
  const float text_end = own ? right - delete_width - ImGui::GetStyle().ItemSpacing.x : right;
  const ImVec4 colour = order.order_type == "buy" ? kGreen : kRed;
  const double orba = static_cast<double>(order.amount_flames) / kFlamesPerOrba;
  const ImVec2 top = ImGui::GetCursorScreenPos();
  ImGui::PushClipRect(top, ImVec2(std::max(left, text_end), top.y + ImGui::GetFrameHeight()), true);
  ImGui::AlignTextToFramePadding();
  plain(upper_ascii(order.order_type), colour);
  ImGui::SameLine();
  plain(order_orba_text(order.amount_flames));
  ImGui::SameLine();
  plain(worth_in_brackets(orba, app.coin_price_usd), kGrey);
  ImGui::SameLine();
  plain(std::string(texts::kPriceBefore) + std::to_string(order.price_sats) + std::string(texts::kSatsAfter));
  ImGui::PopClipRect();
  if (!own) return;
  ImGui::SameLine();
  ImGui::SetCursorScreenPos(ImVec2(std::max(left, right - delete_width), top.y));
  ImGui::PushID(static_cast<int>(index));
  ImGui::BeginDisabled(!cancel_enabled(app));
  if (button(texts::kCancelOrder, "cancel_order")) cancel_order(app, gui, order);
  ImGui::EndDisabled();
  hover_text(texts::kCancelOrderHint);
  ImGui::PopID();
}

void order_book(WalletApp& app, const GuiContext& gui) {
  const std::vector<Order>& orders = app.session.order_book;
  if (orders.empty()) {
    text(texts::kEmptyBook, kGrey);
    return;
  }
  const RowLayout row;
  ImGuiListClipper clipper;
  clipper.Begin(static_cast<int>(orders.size()), ImGui::GetFrameHeightWithSpacing());
  while (clipper.Step()) {
    for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
      const std::size_t index = static_cast<std::size_t>(i);
      order_row(app, gui, orders[index], index);
    }
  }
}

void dex_orders_panel(WalletApp& app, const Style& style, const GuiContext& gui) {
  order_entry(app, style, gui);
  space(20);
  ImGui::Separator();
  space(10);
  text(texts::kSwapsHeading, kSwapOrange, style.font(gui::kBodyTextSize, true));
  space(5);
  swap_list(app, style, gui);
  space(20);
  ImGui::Separator();
  space(20);
  ImGui::Separator();
  space(10);
  text(texts::kBookHeading, ImGui::GetStyleColorVec4(ImGuiCol_Text), style.font(gui::kBodyTextSize, true));
  space(5);
  order_book(app, gui);
}

}  // namespace

void dex_screen(WalletApp& app, const Style& style, const GuiContext& gui) {
  settle_swap_locks(app);
  if (heading_with_refresh(style, texts::kDexHeading)) refresh_dex(app, gui);
  ImGui::Separator();
  // The panel scrolls within a fixed height, so the status line below it
  // stays in sight and the long lists are drawn only where they show.
  const float height = std::max(150.0f, ImGui::GetMainViewport()->Size.y * 0.6f);
  ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
  if (ImGui::BeginChild("dex_panel", ImVec2(0, height), false, ImGuiWindowFlags_NoSavedSettings)) {
    dex_orders_panel(app, style, gui);
  }
  ImGui::EndChild();
  ImGui::PopStyleColor();
  status_line(app.status_line, kRed, 10);
}

}  // namespace orbanite::app::ui
