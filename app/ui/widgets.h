// Small drawing helpers shared by the screens. Texts that come from outside
// (node answers, wallet names, memos, typed input) are always drawn as plain
// text, never as format strings or as toolkit labels, whose "##" would cut
// them and change their ids.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "app/gui/fonts.h"
#include "app/gui/texture_cache.h"
#include "app/gui/theme.h"
#include "app/state/status_line.h"
#include "imgui.h"
#include "primitives/common/bytes.h"

namespace orbanite::app::ui {

// What every screen gets from the frame: the theme colours and the fonts.
struct Style {
  gui::ThemeColors colors;
  const gui::FontLibrary* fonts = nullptr;
  // Where QR codes become textures; none when there is no painter.
  gui::TextureCache* textures = nullptr;

  ImFont* font(float size, bool bold = false) const;
  ImFont* heading() const;
};

inline ImVec4 rgb(int r, int g, int b) { return gui::rgb(r, g, b); }
inline const ImVec4 kRed = gui::rgb(255, 0, 0);
inline const ImVec4 kLightRed = gui::rgb(255, 100, 100);
inline const ImVec4 kGreen = gui::rgb(0, 255, 0);
inline const ImVec4 kCyan = gui::rgb(0, 240, 255);
inline const ImVec4 kOrange = gui::rgb(255, 165, 0);
inline const ImVec4 kGrey = gui::rgb(160, 160, 160);
inline const ImVec4 kDarkRed = gui::rgb(150, 40, 40);

// Items drawn while it lives are laid out left to right as a row, not
// centred one by one.
class RowLayout {
 public:
  RowLayout();
  ~RowLayout();
  RowLayout(const RowLayout&) = delete;
  RowLayout& operator=(const RowLayout&) = delete;
};

void space(float points);
// The width of `value` in `font` (the current font when none).
float text_width(std::string_view value, ImFont* font = nullptr);
// The width of a button labelled `label`: its text and the frame's padding.
float button_width(std::string_view label);
// One run of plain text, neither wrapped nor centred.
void plain(std::string_view value);
void plain(std::string_view value, const ImVec4& color, ImFont* font = nullptr);
// Plain text, wrapped at the right edge of the available region.
void text(std::string_view value);
void text(std::string_view value, const ImVec4& color);
void text(std::string_view value, const ImVec4& color, ImFont* font);
void heading(const Style& style, std::string_view value);

// A frame of `fill` with rounded corners behind what `content` draws, drawn
// in the same pass (the frame goes under the contents through a second draw
// channel), `width` wide and as high as the contents and the margin below
// them. `content` gets the frame's top-left corner; it starts drawing at
// the margin.
template <typename Content>
void filled_group(float width, ImU32 fill, float margin, float radius, Content&& content) {
  ImDrawList* draw = ImGui::GetWindowDrawList();
  draw->ChannelsSplit(2);
  draw->ChannelsSetCurrent(1);
  const ImVec2 top_left = ImGui::GetCursorScreenPos();
  ImGui::SetCursorScreenPos(ImVec2(top_left.x + margin, top_left.y + margin));
  ImGui::BeginGroup();
  content(top_left);
  ImGui::EndGroup();
  const ImVec2 bottom_right(top_left.x + width, ImGui::GetItemRectMax().y + margin);
  draw->ChannelsSetCurrent(0);
  draw->AddRectFilled(top_left, bottom_right, fill, radius);
  draw->ChannelsMerge();
  ImGui::SetCursorScreenPos(top_left);
  ImGui::Dummy(ImVec2(width, bottom_right.y - top_left.y));
}

// A filled frame with rounded corners around what is drawn until it ends,
// as wide as the space left and as high as its contents (measured on the
// frame before; at most `max_height` when given, then it scrolls). Its
// items are laid out from the left, not centred.
class Card {
 public:
  Card(std::string_view id, ImU32 fill, float margin, float rounding, float max_height = 0);
  // The height the card of `id` took when last drawn, or `guess`. A long
  // list draws only the cards in view and steps over the others by it.
  static float last_height(std::string_view id, float guess);
  ~Card();
  Card(const Card&) = delete;
  Card& operator=(const Card&) = delete;

 private:
  ImGuiID height_key_;
  float margin_;
};

// A button whose label is drawn as plain text, under an id of its own. The
// width shrinks to what is available.
bool button(std::string_view label, std::string_view id, ImVec2 size = ImVec2(0, 0));
// A button with a fixed text label (no "##" in it) and its label as id.
bool button(std::string_view label, ImVec2 size = ImVec2(0, 0));
// An entry of a popup that sizes itself to its entries: as wide as its
// label. The space such a popup has left is what its entries took before,
// so a button narrowed to it would never grow.
bool menu_button(std::string_view label);

// A heading row with the refresh button ("🔄 Rafraîchir") at its right end;
// true when the button was clicked.
bool heading_with_refresh(const Style& style, std::string_view title);

// Single-line or multi-line fields bound to a growing string.
bool input_text(std::string_view id, std::string& value, std::string_view hint, bool masked = false,
                float width = 0);
bool input_text(std::string_view id, SecretString& value, std::string_view hint, bool masked = false,
                float width = 0);
bool input_multiline(std::string_view id, SecretString& value, std::string_view hint, ImVec2 size);
bool input_multiline(std::string_view id, std::string& value, std::string_view hint, ImVec2 size);

// True right after Enter was pressed in the field drawn last: the toolkit
// leaves a single-line field on Enter. A form with one button treats it as
// a press of that button.
bool entered();

// A checkbox with a fixed text label (no "##" in it), centred like the rest.
bool checkbox(std::string_view label, bool& value);

// A row of selectable values with fixed text labels, centred; the one at
// `selected` (if any) is drawn selected. Gives the index clicked, or -1.
int choice_row(std::string_view id, std::initializer_list<std::string_view> labels, int selected);

// A small turning arc on the current line, as tall as a line of text. It
// moves with the toolkit's clock: the caller keeps frames coming.
void spinner(const ImVec4& color);

// The status line of a screen, the one place it is drawn. An operation's
// outcome is green for a success and red for a failure, whatever its text
// says; a text that carries no outcome is green when it begins with "✅",
// otherwise in `other`. Nothing is drawn for an empty line or for the seed
// hand-back ("SEED_SHOW:" and the words), whichever screen is showing when
// it arrives. Each time the line is set it is scrolled into view.
void status_line(StatusLine& line, const ImVec4& other, float space_before);
// The same, with a text that carries no outcome in `color` whatever it
// says, optionally in `font`.
void status_line_in_color(StatusLine& line, const ImVec4& color, float space_before, ImFont* font = nullptr);
// A progress text that is not the status line, in `color`, never scrolled to.
void status_line_in_color(std::string_view line, const ImVec4& color, float space_before, ImFont* font = nullptr);

// The width a fixed-size control may take: what it asks, at most what is left.
float fit_width(float wanted);

// Wipes the toolkit's copy of the text field being edited (a password, say).
void wipe_toolkit_text_buffers();

}  // namespace orbanite::app::ui
