#include "app/ui/widgets.h"

#include <algorithm>
#include <cstring>

#include "app/texts/frame_texts.h"
#include "imgui_internal.h"

namespace orbanite::app::ui {
namespace {

// The screens are laid out top-down and centred: an item that begins a
// line is moved to the middle of what is available.
constexpr ImGuiID kRowLayoutKey = 0x526f774cu;  // window storage: inside a RowLayout

void center_next(float width) {
  if (ImGui::GetStateStorage()->GetBool(kRowLayoutKey)) return;
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const float line_start = window->Pos.x + window->DC.Indent.x + window->DC.ColumnsOffset.x;
  if (window->DC.CursorPos.x > line_start + 0.5f) return;  // after SameLine: part of a row
  const float available = ImGui::GetContentRegionAvail().x;
  if (width < available) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (available - width) * 0.5f);
}

// The width of a single-line field that asks for none.
constexpr float kFieldWidth = 280.0f;

int resize_callback(ImGuiInputTextCallbackData* data) {
  if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
    auto* text = static_cast<std::string*>(data->UserData);
    const auto length = static_cast<std::size_t>(data->BufTextLen);
    if (length > text->capacity()) {
      // Grow by hand so the old buffer is wiped before it is released.
      std::string grown;
      grown.reserve(length * 2);
      grown.assign(text->data(), text->size());
      secure_wipe(text->data(), text->size());
      text->swap(grown);
    }
    if (length < text->size()) secure_wipe(text->data() + length, text->size() - length);
    text->resize(length);
    data->Buf = text->data();
    data->BufSize = static_cast<int>(text->capacity() + 1);
  }
  return 0;
}

bool edit(std::string_view id, std::string& value, std::string_view hint, ImGuiInputTextFlags flags, ImVec2 size,
          bool multiline) {
  ImGui::PushID(id.data(), id.data() + id.size());
  const std::string hint_text(hint);
  flags |= ImGuiInputTextFlags_CallbackResize;
  if (value.capacity() < 64) value.reserve(64);
  bool changed = false;
  if (multiline) {
    center_next(size.x);
    changed = ImGui::InputTextMultiline("##field", value.data(), value.capacity() + 1, size, flags, resize_callback,
                                        &value);
    if (value.empty() && !ImGui::IsItemActive()) {
      // The toolkit has no hint for multi-line fields: draw it in place.
      const ImVec2 at(ImGui::GetItemRectMin().x + ImGui::GetStyle().FramePadding.x,
                      ImGui::GetItemRectMin().y + ImGui::GetStyle().FramePadding.y);
      ImGui::GetWindowDrawList()->AddText(at, ImGui::GetColorU32(ImGuiCol_TextDisabled), hint_text.c_str());
    }
  } else {
    center_next(size.x);
    ImGui::SetNextItemWidth(size.x);
    changed = ImGui::InputTextWithHint("##field", hint_text.c_str(), value.data(), value.capacity() + 1, flags,
                                       resize_callback, &value);
  }
  ImGui::PopID();
  return changed;
}

}  // namespace

RowLayout::RowLayout() { ImGui::GetStateStorage()->SetBool(kRowLayoutKey, true); }
RowLayout::~RowLayout() { ImGui::GetStateStorage()->SetBool(kRowLayoutKey, false); }

ImFont* Style::font(float size, bool bold) const {
  if (!fonts) return ImGui::GetFont();
  return bold ? fonts->bold(size) : fonts->regular(size);
}

ImFont* Style::heading() const { return fonts ? fonts->heading() : ImGui::GetFont(); }

void space(float points) { ImGui::Dummy(ImVec2(0.0f, points)); }

void text(std::string_view value) {
  const float width = ImGui::CalcTextSize(value.data(), value.data() + value.size()).x;
  if (width <= ImGui::GetContentRegionAvail().x) {
    center_next(width);
    ImGui::TextUnformatted(value.data(), value.data() + value.size());
    return;
  }
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(value.data(), value.data() + value.size());
  ImGui::PopTextWrapPos();
}

void text(std::string_view value, const ImVec4& color) {
  ImGui::PushStyleColor(ImGuiCol_Text, color);
  text(value);
  ImGui::PopStyleColor();
}

void text(std::string_view value, const ImVec4& color, ImFont* font) {
  ImGui::PushFont(font);
  text(value, color);
  ImGui::PopFont();
}

void heading(const Style& style, std::string_view value) {
  ImGui::PushFont(style.heading());
  text(value);
  ImGui::PopFont();
}

float fit_width(float wanted) {
  const float available = ImGui::GetContentRegionAvail().x;
  if (wanted <= 0) return 0;
  return std::max(1.0f, std::min(wanted, available));
}

bool button(std::string_view label, std::string_view id, ImVec2 size) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImVec2 label_size = ImGui::CalcTextSize(label.data(), label.data() + label.size());
  if (size.x <= 0) size.x = label_size.x + style.FramePadding.x * 2;
  if (size.y <= 0) size.y = label_size.y + style.FramePadding.y * 2;
  size.x = fit_width(size.x);
  center_next(size.x);
  ImGui::PushID(id.data(), id.data() + id.size());
  const bool clicked = ImGui::Button("##button", size);
  ImGui::PopID();
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  const ImVec2 text_min(min.x + style.FramePadding.x, min.y + style.FramePadding.y);
  const ImVec2 text_max(max.x - style.FramePadding.x, max.y - style.FramePadding.y);
  if (label_size.x > text_max.x - text_min.x) {
    // Too long for the button (a long wallet name): cut at a whole
    // character and end with an ellipsis.
    const float top = text_min.y + std::max(0.0f, (text_max.y - text_min.y - label_size.y) * style.ButtonTextAlign.y);
    ImGui::RenderTextEllipsis(ImGui::GetWindowDrawList(), ImVec2(text_min.x, top), ImVec2(text_max.x, text_max.y),
                              text_max.x, text_max.x, label.data(), label.data() + label.size(), &label_size);
  } else {
    ImGui::RenderTextClipped(text_min, text_max, label.data(), label.data() + label.size(), &label_size,
                             style.ButtonTextAlign);
  }
  return clicked;
}

bool button(std::string_view label, ImVec2 size) { return button(label, label, size); }

bool input_text(std::string_view id, std::string& value, std::string_view hint, bool masked, float width) {
  return edit(id, value, hint, masked ? ImGuiInputTextFlags_Password : 0,
              ImVec2(fit_width(width > 0 ? width : kFieldWidth), 0), false);
}

bool input_text(std::string_view id, SecretString& value, std::string_view hint, bool masked, float width) {
  return input_text(id, value.mutable_str(), hint, masked, width);
}

bool input_multiline(std::string_view id, SecretString& value, std::string_view hint, ImVec2 size) {
  size.x = fit_width(size.x);
  return edit(id, value.mutable_str(), hint, 0, size, true);
}

bool entered() {
  if (!ImGui::IsItemDeactivated()) return false;
  for (ImGuiKey key : {ImGuiKey_Enter, ImGuiKey_KeyPadEnter}) {
    const int index = ImGui::GetKeyIndex(key);
    if (index >= 0 && ImGui::IsKeyPressed(index, false)) return true;
  }
  return false;
}

void status_line(std::string_view line, const ImVec4& other, float space_before) {
  if (line.empty() || line.starts_with(texts::kSeedHandBack)) return;
  space(space_before);
  text(line, line.starts_with("✅") ? kGreen : other);
}

void wipe_toolkit_text_buffers() {
  ImGuiContext* context = ImGui::GetCurrentContext();
  if (!context) return;
  ImGuiInputTextState& state = context->InputTextState;
  if (!state.TextW.empty()) std::memset(state.TextW.Data, 0, static_cast<std::size_t>(state.TextW.Size) * sizeof(ImWchar));
  if (!state.TextA.empty()) std::memset(state.TextA.Data, 0, static_cast<std::size_t>(state.TextA.Size));
  if (!state.InitialTextA.empty()) std::memset(state.InitialTextA.Data, 0, static_cast<std::size_t>(state.InitialTextA.Size));
  ImGui::ClearActiveID();
}

}  // namespace orbanite::app::ui
