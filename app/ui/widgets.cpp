#include "app/ui/widgets.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/texts/frame_texts.h"
#include "app/texts/screen_texts.h"
#include "app/ui/soft_wrap.h"
#include "imgui_internal.h"

namespace orbanite::app::ui {
namespace {

// The screens are laid out top-down and centred: an item that begins a
// line is moved to the middle of what is available.
constexpr ImGuiID kRowLayoutKey = 0x526f774cu;  // window storage: inside a RowLayout

// Must be called right before the item, with the item's final width. With 400 available, a width
// of 280 moves the cursor right by 60; an item as wide as the space or wider stays where it is.
void center_next(float width) {
  // Each ImGui window has its own storage, so a row in a parent window does not stop centring in a
  // child.
  if (ImGui::GetStateStorage()->GetBool(kRowLayoutKey)) return;
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const float line_start = window->Pos.x + window->DC.Indent.x + window->DC.ColumnsOffset.x;
  if (window->DC.CursorPos.x > line_start + 0.5f) return;  // after SameLine: part of a row
  const float available = ImGui::GetContentRegionAvail().x;
  if (width < available) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (available - width) * 0.5f);
}

// The width of a single-line field that asks for none.
constexpr float kFieldWidth = 280.0f;

// Keeps the std::string behind a field in step with ImGui's text length. UserData must point to
// that string, and Buf and BufSize are set again at the end because growing moves the buffer.
int resize_callback(ImGuiInputTextCallbackData* data) {
  if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
    auto* text = static_cast<std::string*>(data->UserData);
    const auto length = static_cast<std::size_t>(data->BufTextLen);
    if (length > text->capacity()) {
      // Grow by hand so the old buffer is wiped before it is released.
      std::string grown;
      // Doubling leaves room for further typing: a length of 65 against a capacity of 64 reserves
      // 130.
      grown.reserve(length * 2);
      grown.assign(text->data(), text->size());
      secure_wipe(text->data(), text->size());
      // After the swap `grown` owns the old, wiped buffer and frees it at the end of this block.
      text->swap(grown);
    }
    // resize() leaves the bytes beyond the new end in memory, so they are wiped while still part
    // of the string: going from 10 to 6 wipes four.
    if (length < text->size()) secure_wipe(text->data() + length, text->size() - length);
    text->resize(length);
    data->Buf = text->data();
    // The extra one is the terminator, which capacity() does not count.
    data->BufSize = static_cast<int>(text->capacity() + 1);
  }
  return 0;
}

bool edit(std::string_view id, std::string& value, std::string_view hint, ImGuiInputTextFlags flags, float width) {
  // A hint wider than the field would be cut: it stands in full, wrapped
  // and greyed, above the field instead.
  if (!hint.empty() && text_width(hint) > width - 2 * ImGui::GetStyle().FramePadding.x) {
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    text(hint);
    ImGui::PopStyleColor();
    hint = {};
  }
  ImGui::PushID(id.data(), id.data() + id.size());
  const std::string hint_text(hint);
  flags |= ImGuiInputTextFlags_CallbackResize;
  if (value.capacity() < 64) value.reserve(64);
  center_next(width);
  ImGui::SetNextItemWidth(width);
  const bool changed = ImGui::InputTextWithHint("##field", hint_text.c_str(), value.data(), value.capacity() + 1,
                                                flags, resize_callback, &value);
  ImGui::PopID();
  return changed;
}

// A multi-line field that wraps its text: the toolkit edits the wrapped form
// (`shown`), and every edit is carried back into `value` as typed.
struct WrappedEdit {
  // Between edits `shown` equals soft_wrapped(value, width). The callback relies on this to
  // rebuild the form before an edit, so `width` must be the one `shown` was made with.
  std::string* shown;
  SecretString* value;
  float width;
};

// The current font's width of a run, as the soft wrap measures it.
float run_width(std::string_view run) { return text_width(run); }

// Handles both events of the multi-line field: a resize concerns the shown string, an edit is
// translated into the real text and wrapped again.
int wrapped_edit_callback(ImGuiInputTextCallbackData* data) {
  auto* edit = static_cast<WrappedEdit*>(data->UserData);
  if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
    // resize_callback expects a std::string in UserData, so the pointer is exchanged for the call
    // and put back after it.
    data->UserData = edit->shown;
    resize_callback(data);
    data->UserData = edit;
  } else if (data->EventFlag == ImGuiInputTextFlags_CallbackEdit) {
    const std::string_view after(data->Buf, static_cast<std::size_t>(data->BufTextLen));
    // ImGui has already changed its buffer here, so the form before the edit is made again from
    // the old value.
    const SecretString before_shown = soft_wrapped(edit->value->view(), edit->width, run_width);
    // If "aa bb" is shown broken after "aa" and a "c" is typed at the end, the result is "aa bbc":
    // the break turns back into a space and only the "c" is taken from the buffer.
    SecretString text = text_after_edit(edit->value->view(), before_shown.view(), after);
    // Same length as the toolkit's text: its cursor and selection stay valid.
    const SecretString shown = soft_wrapped(text.view(), edit->width, run_width);
    std::memcpy(data->Buf, shown.view().data(), shown.size());
    // Without this flag ImGui would not take over the bytes just written to its buffer.
    data->BufDirty = true;
    *edit->value = std::move(text);
  }
  return 0;
}

}  // namespace

// Measures the whole run, including any "##". A null font means the current one, so nothing is
// pushed or popped.
float text_width(std::string_view value, ImFont* font) {
  if (font) ImGui::PushFont(font);
  const float width = ImGui::CalcTextSize(value.data(), value.data() + value.size()).x;
  if (font) ImGui::PopFont();
  return width;
}

float button_width(std::string_view label) { return text_width(label) + 2 * ImGui::GetStyle().FramePadding.x; }

void plain(std::string_view value) { ImGui::TextUnformatted(value.data(), value.data() + value.size()); }

void plain(std::string_view value, const ImVec4& color, ImFont* font) {
  if (font) ImGui::PushFont(font);
  ImGui::PushStyleColor(ImGuiCol_Text, color);
  plain(value);
  ImGui::PopStyleColor();
  if (font) ImGui::PopFont();
}

// The flag belongs to the window current at this moment, so the object must end while that same
// window is current.
RowLayout::RowLayout() { ImGui::GetStateStorage()->SetBool(kRowLayoutKey, true); }
RowLayout::~RowLayout() { ImGui::GetStateStorage()->SetBool(kRowLayoutKey, false); }

// Without a font library the size and weight are ignored and the current font is used.
ImFont* Style::font(float size, bool bold) const {
  if (!fonts) return ImGui::GetFont();
  return bold ? fonts->bold(size) : fonts->regular(size);
}

ImFont* Style::heading() const { return fonts ? fonts->heading() : ImGui::GetFont(); }

void space(float points) { ImGui::Dummy(ImVec2(0.0f, points)); }

// A text that fits is centred; a wider one starts at the cursor and wraps, where a wrap position
// of 0 means the right edge of the window's content.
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
  // The font goes on first because text() measures with the current font to centre or wrap.
  ImGui::PushFont(font);
  text(value, color);
  ImGui::PopFont();
}

void heading(const Style& style, std::string_view value) {
  ImGui::PushFont(style.heading());
  text(value);
  ImGui::PopFont();
}

// Opens a child window with the height stored by the previous drawing, so a change in the contents
// shows one frame later. The first time, it assumes one line: a margin of 10 and a line of 16 give
// 36.
Card::Card(std::string_view id, ImU32 fill, float margin, float rounding, float max_height) : margin_(margin) {
  ImGui::PushID(id.data(), id.data() + id.size());
  // The key is made and read before BeginChild, in the parent window. last_height builds it the
  // same way, so it must be called in the same window and under the same id stack.
  height_key_ = ImGui::GetID("card_height");
  ImGui::PopID();
  float height = ImGui::GetStateStorage()->GetFloat(height_key_, 2 * margin + ImGui::GetTextLineHeight());
  if (max_height > 0) height = std::min(height, max_height);
  ImGui::PushStyleColor(ImGuiCol_ChildBg, fill);
  ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, rounding);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(margin, margin));
  const std::string child_id(id);
  // A child height of 0 would mean all the remaining space to ImGui, hence the minimum of 1. The
  // scrollbar is allowed only when a maximum height can cut the contents.
  ImGui::BeginChild(child_id.c_str(), ImVec2(ImGui::GetContentRegionAvail().x, std::max(1.0f, height)), false,
                    ImGuiWindowFlags_AlwaysUseWindowPadding | (max_height > 0 ? 0 : ImGuiWindowFlags_NoScrollbar));
  // Set in the child's own storage, which makes the card's items start from the left.
  ImGui::GetStateStorage()->SetBool(kRowLayoutKey, true);
}

float Card::last_height(std::string_view id, float guess) {
  ImGui::PushID(id.data(), id.data() + id.size());
  const ImGuiID key = ImGui::GetID("card_height");
  ImGui::PopID();
  return ImGui::GetStateStorage()->GetFloat(key, guess);
}

Card::~Card() {
  // Contents end at the cursor; the margin comes back below them.
  const float contents = ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y + margin_;
  // The cursor had to be read before this call, while the child was current. With the cursor at
  // 68, a spacing of 4 and a margin of 10, the height is 74.
  ImGui::EndChild();
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor();
  // The parent is current again, so the height lands in the storage the constructor reads.
  ImGui::GetStateStorage()->SetFloat(height_key_, std::max(1.0f, contents));
}

// Zero or less passes through as 0; other widths end up between 1 and the space left. 300 in a
// space of 240 gives 240, and 300 with no space left gives 1.
float fit_width(float wanted) {
  const float available = ImGui::GetContentRegionAvail().x;
  if (wanted <= 0) return 0;
  return std::max(1.0f, std::min(wanted, available));
}

namespace {

// A button of `size` (a zero side: the label's) with its label drawn as
// plain text; `fit` narrows it to what is available.
bool draw_button(std::string_view label, std::string_view id, ImVec2 size, bool fit) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImVec2 label_size = ImGui::CalcTextSize(label.data(), label.data() + label.size());
  if (size.x <= 0) size.x = label_size.x + style.FramePadding.x * 2;
  if (size.y <= 0) size.y = label_size.y + style.FramePadding.y * 2;
  if (fit) size.x = fit_width(size.x);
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

}  // namespace

bool button(std::string_view label, std::string_view id, ImVec2 size) { return draw_button(label, id, size, true); }

// Two buttons with the same label under one id stack would share an id; use the overload with a
// separate id for those.
bool button(std::string_view label, ImVec2 size) { return button(label, label, size); }

bool menu_button(std::string_view label) { return draw_button(label, label, ImVec2(0, 0), false); }

bool heading_with_refresh(const Style& style, std::string_view title) {
  const std::string_view refresh = texts::kRefresh;
  const float button_width = ImGui::CalcTextSize(refresh.data(), refresh.data() + refresh.size()).x +
                             ImGui::GetStyle().FramePadding.x * 2;
  const float available = ImGui::GetContentRegionAvail().x;
  // Lives until the button has been drawn, so the button stays at the right end.
  const RowLayout row;
  ImGui::PushFont(style.heading());
  // The title wraps 8 short of the button: with 384 available and a button of 90, 286 from the
  // cursor. The minimum of 40 keeps some width for it in a narrow window.
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + std::max(40.0f, available - button_width - 8));
  ImGui::TextUnformatted(title.data(), title.data() + title.size());
  ImGui::PopTextWrapPos();
  ImGui::PopFont();
  ImGui::SameLine(std::max(0.0f, ImGui::GetWindowContentRegionMax().x - button_width));
  return button(refresh, "refresh");
}

bool input_text(std::string_view id, std::string& value, std::string_view hint, bool masked, float width) {
  return edit(id, value, hint, masked ? ImGuiInputTextFlags_Password : 0, fit_width(width > 0 ? width : kFieldWidth));
}

bool input_text(std::string_view id, SecretString& value, std::string_view hint, bool masked, float width) {
  // ImGui edits the secret's own string, so no second std::string holds the text here.
  return input_text(id, value.mutable_str(), hint, masked, width);
}

bool input_multiline(std::string_view id, SecretString& value, std::string_view hint, ImVec2 size) {
  size.x = fit_width(size.x);
  const ImGuiStyle& style = ImGui::GetStyle();
  // Room for the vertical scrollbar is kept always, so lines do not move when it appears.
  const float line_width = std::max(1.0f, size.x - 2 * style.FramePadding.x - style.ScrollbarSize);
  // Made anew in each frame from `value`, which alone keeps the text; the shown form is dropped on
  // return.
  SecretString shown = soft_wrapped(value.view(), line_width, run_width);
  if (shown.mutable_str().capacity() < 64) shown.mutable_str().reserve(64);
  // Points to locals, which is enough because ImGui runs the callback inside the
  // InputTextMultiline call below.
  WrappedEdit wrapped{&shown.mutable_str(), &value, line_width};
  ImGui::PushID(id.data(), id.data() + id.size());
  center_next(size.x);
  const bool changed = ImGui::InputTextMultiline(
      "##field", shown.mutable_str().data(), shown.mutable_str().capacity() + 1, size,
      ImGuiInputTextFlags_CallbackResize | ImGuiInputTextFlags_CallbackEdit, wrapped_edit_callback, &wrapped);
  if (value.empty() && !ImGui::IsItemActive()) {
    // The toolkit has no hint for multi-line fields: draw it in place.
    const std::string hint_text(hint);
    const ImVec2 at(ImGui::GetItemRectMin().x + style.FramePadding.x, ImGui::GetItemRectMin().y + style.FramePadding.y);
    ImGui::GetWindowDrawList()->AddText(at, ImGui::GetColorU32(ImGuiCol_TextDisabled), hint_text.c_str());
  }
  ImGui::PopID();
  return changed;
}

// The same wrapped field for a text that is no secret (a message to send).
bool input_multiline(std::string_view id, std::string& value, std::string_view hint, ImVec2 size) {
  SecretString held(value);
  const bool changed = input_multiline(id, held, hint, size);
  // The edit went into `held`, so it is copied back only when the contents differ.
  if (held.view() != value) value = held.str();
  return changed;
}

bool entered() {
  // Concerns the last item, so nothing may be drawn between the field and this call. A click
  // elsewhere also deactivates the field, so the key is checked as well.
  if (!ImGui::IsItemDeactivated()) return false;
  for (ImGuiKey key : {ImGuiKey_Enter, ImGuiKey_KeyPadEnter}) {
    const int index = ImGui::GetKeyIndex(key);
    // A negative index means the key has no mapping; it is skipped.
    if (index >= 0 && ImGui::IsKeyPressed(index, false)) return true;
  }
  return false;
}

bool checkbox(std::string_view label, bool& value) {
  const std::string shown(label);
  const ImGuiStyle& style = ImGui::GetStyle();
  // The width is the square box, the inner gap and the label: 20, 4 and 100 give 124.
  center_next(ImGui::GetFrameHeight() + style.ItemInnerSpacing.x + ImGui::CalcTextSize(shown.c_str()).x);
  return ImGui::Checkbox(shown.c_str(), &value);
}

// Adds up the width of the whole row first, because only the first item can be centred; the others
// follow it on the same line.
int choice_row(std::string_view id, std::initializer_list<std::string_view> labels, int selected) {
  const ImGuiStyle& style = ImGui::GetStyle();
  float row_width = 0;
  for (std::string_view label : labels) {
    row_width += ImGui::CalcTextSize(label.data(), label.data() + label.size()).x + style.FramePadding.x * 2;
  }
  // One gap fewer than labels: widths of 48 and 68 with a spacing of 8 give 124. The test for an
  // empty list keeps the unsigned subtraction from wrapping round.
  row_width += style.ItemSpacing.x * static_cast<float>(labels.size() > 0 ? labels.size() - 1 : 0);
  center_next(row_width);
  ImGui::PushID(id.data(), id.data() + id.size());
  int clicked = -1;
  int index = 0;
  for (std::string_view label : labels) {
    if (index > 0) ImGui::SameLine();
    const ImVec2 label_size = ImGui::CalcTextSize(label.data(), label.data() + label.size());
    const ImVec2 size(label_size.x + style.FramePadding.x * 2, ImGui::GetFrameHeight());
    // The index makes the ids differ even where two labels are equal.
    ImGui::PushID(index);
    if (ImGui::Selectable("##choice", index == selected, 0, size)) clicked = index;
    ImGui::PopID();
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    ImGui::RenderTextClipped(min, max, label.data(), label.data() + label.size(), &label_size, ImVec2(0.5f, 0.5f));
    ++index;
  }
  ImGui::PopID();
  return clicked;
}

void spinner(const ImVec4& color) {
  const float size = ImGui::GetTextLineHeight();
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // Drawing on the draw list does not move the cursor, so this reserves the square.
  ImGui::Dummy(ImVec2(size, size));
  const float radius = size * 0.4f;
  const ImVec2 centre(at.x + size * 0.5f, at.y + size * 0.5f);
  // Six radians a second is a full turn in just over one second.
  const float start = static_cast<float>(ImGui::GetTime()) * 6.0f;
  constexpr int kSegments = 16;
  ImDrawList* draw = ImGui::GetWindowDrawList();
  draw->PathClear();
  // Both ends are included: 17 points give 16 segments.
  for (int i = 0; i <= kSegments; ++i) {
    const float angle = start + static_cast<float>(i) / kSegments * 4.5f;  // three quarters of a turn
    draw->PathLineTo(ImVec2(centre.x + std::cos(angle) * radius, centre.y + std::sin(angle) * radius));
  }
  draw->PathStroke(ImGui::GetColorU32(color), 0, std::max(1.5f, size * 0.12f));
}

namespace {

// The seed hand-back carries the 48 words to the settings screen only.
bool status_shown(std::string_view line) { return !line.empty() && !line.starts_with(texts::kSeedHandBack); }

// Kept in the storage of the window that scrolls: the frames left to bring
// the status line into view. The frame around a screen takes a grown line's
// height one frame late, and a scroll lands on the frame after it is asked
// for: a few frames suffice. Past them the user's own scrolling is left alone.
constexpr ImGuiID kStatusFramesKey = 0x53747346u;
constexpr int kStatusScrollFrames = 6;

// Scrolls the nearest window that scrolls (the central panel) until the
// line just drawn shows whole, once each time the line is set: on a short
// window a result below the edge would otherwise seem not to come.
void bring_into_view(StatusLine& line, const ImRect& drawn) {
  if (line.in_view()) return;
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  ImGuiWindow* scroller = window;
  while ((scroller->Flags & ImGuiWindowFlags_ChildWindow) && (scroller->Flags & ImGuiWindowFlags_NoScrollbar) &&
         scroller->ParentWindow) {
    scroller = scroller->ParentWindow;
  }
  ImGuiStorage& storage = scroller->StateStorage;
  int frames = storage.GetInt(kStatusFramesKey, 0);
  if (frames <= 0) frames = kStatusScrollFrames;
  if (window->ClipRect.Contains(drawn) || frames == 1) {
    line.mark_in_view();
    frames = 0;
  } else {
    --frames;
  }
  storage.SetInt(kStatusFramesKey, frames);
  if (frames > 0) ImGui::ScrollToRect(scroller, drawn, ImGuiScrollFlags_KeepVisibleEdgeY);
}

ImVec4 outcome_color(StatusKind kind, const ImVec4& unknown) {
  switch (kind) {
    case StatusKind::kSuccess: return kGreen;
    case StatusKind::kFailure: return kRed;
    case StatusKind::kUnknown: break;
  }
  return unknown;
}

// Draws `line` in `color` unless nothing is to be shown; true when drawn.
bool draw_line(std::string_view line, const ImVec4& color, float space_before, ImFont* font) {
  if (!status_shown(line)) return false;
  space(space_before);
  if (font) {
    text(line, color, font);
  } else {
    text(line, color);
  }
  return true;
}

void draw_status(StatusLine& line, const ImVec4& unknown, float space_before, ImFont* font) {
  if (draw_line(line, outcome_color(line.kind(), unknown), space_before, font)) {
    bring_into_view(line, ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax()));
  }
}

}  // namespace

void status_line(StatusLine& line, const ImVec4& other, float space_before) {
  draw_status(line, line.starts_with("✅") ? kGreen : other, space_before, nullptr);
}

void status_line_in_color(StatusLine& line, const ImVec4& color, float space_before, ImFont* font) {
  draw_status(line, color, space_before, font);
}

void status_line_in_color(std::string_view line, const ImVec4& color, float space_before, ImFont* font) {
  draw_line(line, color, space_before, font);
}

// Zeroes the working copies ImGui keeps for the active field, including the initial text it holds
// for undoing the edit with Escape. The caller's own string is not touched.
void wipe_toolkit_text_buffers() {
  ImGuiContext* context = ImGui::GetCurrentContext();
  if (!context) return;
  ImGuiInputTextState& state = context->InputTextState;
  // Size counts elements, and ImWchar is wider than a byte, hence the multiplication.
  if (!state.TextW.empty()) std::memset(state.TextW.Data, 0, static_cast<std::size_t>(state.TextW.Size) * sizeof(ImWchar));
  if (!state.TextA.empty()) std::memset(state.TextA.Data, 0, static_cast<std::size_t>(state.TextA.Size));
  if (!state.InitialTextA.empty()) std::memset(state.InitialTextA.Data, 0, static_cast<std::size_t>(state.InitialTextA.Size));
  // Ends the editing, so the zeroed buffers are not taken for the field's text; the next edit
  // starts from the caller's string.
  ImGui::ClearActiveID();
}

}  // namespace orbanite::app::ui
