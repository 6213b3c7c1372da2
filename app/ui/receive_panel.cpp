/*
 * Draws the panel for receiving a payment and builds its QR texture. The address and the typed
 * amount are joined into one payment code, which feeds the picture, the shortened text, the
 * clipboard and the save request, so all of them agree within a frame. The panel starts no save
 * job itself: it returns a request for its caller to act on. Its layout relies on the frame
 * before, because the height of everything except the QR code is stored and then used to shrink
 * the code to the height allowed.
 */
#include "app/ui/receive_panel.h"

#include <algorithm>
#include <charconv>
#include <memory>

#include "app/clipboard/clipboard.h"
#include "app/qr/payment_uri.h"
#include "app/qr/qr_code.h"
#include "app/texts/qr_texts.h"
#include "imgui_internal.h"

namespace orbanite::app::ui {
namespace {

constexpr float kQrMaxWidth = 350.0f;
constexpr float kAmountFieldWidth = 100.0f;
constexpr float kCardMargin = 8.0f;
constexpr float kCardRadius = 4.0f;
constexpr float kCodeTextSize = 12.0f;
constexpr float kTitleSize = 18.0f;
const ImVec2 kWideButton(250, 35);
const ImVec4 kBitcoinOrange = rgb(247, 147, 26);

// Moves the cursor so that an item `width` wide sits in the middle.
void centre(float width) {
  const float available = ImGui::GetContentRegionAvail().x;
  // An item as wide as the room or wider stays at the left edge, as a negative shift would push it
  // out of the window. An item of 100 in 350 moves by 125.
  if (width < available) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (available - width) * 0.5f);
}


void amount_row(ReceivePanelFields& fields, bool btc) {
  const std::string_view unit = btc ? texts::kAssetBtc : texts::kAssetOrba;
  const ImGuiStyle& style = ImGui::GetStyle();
  // Kept apart from the full width because on a narrow window this part alone is centred. With a
  // label of 120, a spacing of 8 and a unit of 40, it is 148 and the whole row 276: one line in
  // 350, two in 250.
  const float field_and_unit = kAmountFieldWidth + style.ItemSpacing.x + text_width(unit);
  const float width = text_width(texts::kReceiveAmountLabel) + style.ItemSpacing.x + field_and_unit;
  // On a narrow window the label stands on its own line above the field.
  const bool one_line = width <= ImGui::GetContentRegionAvail().x;
  if (!one_line) text(texts::kReceiveAmountLabel);
  centre(one_line ? width : field_and_unit);
  const RowLayout row;
  if (one_line) {
    // Lowers the label to the text line of the input field, which has padding inside its frame.
    ImGui::AlignTextToFramePadding();
    plain(texts::kReceiveAmountLabel);
    ImGui::SameLine();
  }
  input_text("receive_amount", fields.receive_amount, "", false, kAmountFieldWidth);
  ImGui::SameLine();
  plain(unit);
}

// The shortened code and "📋 Copier" on a card as wide as `width`.
void code_card(const std::string& code, float width, const Style& style) {
  const std::string shown = shortened_payment_code(code);
  const ImU32 fill = ImGui::GetColorU32(gui::to_float(style.colors.card_fill));
  filled_group(width, fill, kCardMargin, kCardRadius, [&](ImVec2 top_left) {
    const RowLayout row;
    const float copy_width = button_width(texts::kReceiveCopy);
    const float inner = std::max(1.0f, width - 2 * kCardMargin);
    ImGui::PushFont(style.font(kCodeTextSize));
    ImGui::PushStyleColor(ImGuiCol_Text, gui::to_float(style.colors.soft_text));
    ImGui::AlignTextToFramePadding();
    // Clipped to what the button leaves: the code is outside text.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // For a width of 350 the inner width is 334; a button of 90 and a spacing of 8 leave 236 for
    // the code.
    const float room = std::max(1.0f, inner - copy_width - ImGui::GetStyle().ItemSpacing.x);
    ImGui::RenderTextClipped(at, ImVec2(at.x + room, at.y + ImGui::GetFrameHeight()), shown.data(),
                             shown.data() + shown.size(), nullptr, ImVec2(0.0f, 0.5f));
    // RenderTextClipped only paints and adds no item, so this reserves the space for the layout.
    ImGui::Dummy(ImVec2(room, ImGui::GetFrameHeight()));
    ImGui::PopStyleColor();
    ImGui::PopFont();
    ImGui::SameLine();
    // Placed from the card's right edge, so the button stays there even when the room for the text
    // was raised to its minimum.
    ImGui::SetCursorScreenPos(ImVec2(top_left.x + width - kCardMargin - copy_width, ImGui::GetCursorScreenPos().y));
    // The full code is copied, not the shortened one on display.
    if (button(texts::kReceiveCopy, "copy_code")) copy_to_clipboard(code);
  });
}

}  // namespace

std::string usd_estimate_text(double value) {
  char digits[64];
  // to_chars ignores the locale, so the decimal mark is a point everywhere. It writes no
  // terminating null, so the end it returns marks the length.
  const auto [end, error] = std::to_chars(digits, digits + sizeof(digits), value, std::chars_format::fixed, 2);
  std::string text(texts::kReceiveEstimateBefore);
  // A value too long for the buffer, such as 1e70, leaves the number out and keeps the words
  // around it.
  if (error == std::errc()) text.append(digits, end);
  text += texts::kReceiveEstimateAfter;
  return text;
}

gui::TextureLookup qr_texture(gui::TextureCache* textures, std::string_view text, std::string_view name) {
  if (textures == nullptr) return {};
  // The maker runs on a worker: it owns its copy of the text, wiped after.
  auto owned = std::make_shared<SecretString>(text);
  // The cache is given a digest to tell texts apart, not the text. The shared pointer lets the
  // maker be copied without duplicating the secret, and keeps it alive after the caller's view is
  // gone.
  return textures->texture(name, sha256(as_bytes(text)), [owned]() -> std::optional<gui::TexturePicture> {
    Result<QrModules> modules = encode_qr(owned->view());
    // The panel shows a failed encoding as a code that is too long.
    if (!modules) return std::nullopt;
    return gui::TexturePicture{modules->size, modules->size, qr_texture_pixels(*modules)};
  });
}

// fields is passed by value but holds references, so edits to the amount and the open flag reach
// their owner.
std::optional<QrSaveRequest> receive_payment_panel(ReceivePanelFields fields, const Style& style, float max_height) {
  // What the panel takes besides the code, measured on the frame before.
  const ImGuiID rest_key = ImGui::GetID("receive_panel_rest");
  const float start_y = ImGui::GetCursorPosY();
  const float rest = ImGui::GetStateStorage()->GetFloat(rest_key, 0.0f);
  const bool btc = payment_asset_of(fields.receive_uri) == PaymentAsset::kBtc;
  const std::string_view title = btc ? texts::kReceiveTitleBtc : texts::kReceiveTitleOrba;
  text(title, btc ? kBitcoinOrange : kCyan, style.font(kTitleSize, true));
  space(10);

  // Built before the amount field is drawn, so an edit shows in the QR code one frame later.
  const std::string code = payment_code_with_amount(fields.receive_uri, fields.receive_amount);
  float side = std::max(1.0f, std::min(kQrMaxWidth, ImGui::GetContentRegionAvail().x));
  // On the first frame nothing has been measured and the code keeps its full size. Later, a
  // max_height of 500 with a rest of 260 limits the side to 240.
  if (max_height > 0 && rest > 0) side = std::max(1.0f, std::min(side, max_height - rest));
  const gui::TextureLookup qr = qr_texture(style.textures, code);
  if (qr.texture) {
    centre(side);
    ImGui::Image(qr.texture->id, ImVec2(side, side));
  } else if (qr.no_picture()) {
    text(texts::kReceiveTooLong, kRed);
  } else {
    centre(side);
    ImGui::Dummy(ImVec2(side, side));  // the code is being made
  }
  space(15);

  amount_row(fields, btc);
  // Parsed after the field is drawn, so the estimate follows an edit in the same frame.
  const std::optional<double> amount = parse_typed_amount(fields.receive_amount);
  const double price = btc ? fields.btc_price_usd : fields.coin_price_usd;
  if (amount && price > 0) text(usd_estimate_text(*amount * price), kGrey);
  // A test of its own, since reading a number for the estimate does not settle whether the amount
  // goes in the code. An empty field is no error: the amount is optional.
  if (!fields.receive_amount.empty() && !amount_goes_in_code(fields.receive_amount)) {
    text(texts::kReceiveAmountNotRead, kRed);
  }
  space(15);

  const float card_width = std::max(1.0f, std::min(side, ImGui::GetContentRegionAvail().x));
  centre(card_width);
  code_card(code, card_width, style);

  space(15);
  std::optional<QrSaveRequest> save;
  if (button(texts::kReceiveSave, kWideButton)) {
    save = QrSaveRequest{code, std::string(payment_qr_file_name(btc ? PaymentAsset::kBtc : PaymentAsset::kOrba))};
  }
  space(5);
  if (button(texts::kReceiveClose, kWideButton)) {
    fields.show_payment_qr = false;
    // Cleared so that the next opening does not start with the old amount.
    fields.receive_amount.clear();
  }
  const float used = ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y - start_y;
  // A panel 610 tall with a code of 350 stores 260. The key is the one read at the top, so both
  // must run in the same window and ID scope.
  ImGui::GetStateStorage()->SetFloat(rest_key, std::max(0.0f, used - side));
  return save;
}

float qr_window_width() {
  const float room = ImGui::GetMainViewport()->Size.x - 2 * ImGui::GetStyle().WindowPadding.x - 20.0f;
  // A display 300 wide with a padding of 8 gives 264, and one 1000 wide gives 350.
  return std::max(100.0f, std::min(kQrMaxWidth, room));
}

std::optional<QrSaveRequest> payment_qr_window(ReceivePanelFields fields, const Style& style, float max_height) {
  ImGui::BeginGroup();
  std::optional<QrSaveRequest> save = receive_payment_panel(fields, style, max_height);
  ImGui::EndGroup();
  return save;
}

}  // namespace orbanite::app::ui
