// Small drawing helpers shared by the screens. Texts that come from outside
// (node answers, wallet names, memos, typed input) are always drawn as plain
// text, never as format strings or as toolkit labels, whose "##" would cut
// them and change their ids.
#pragma once

#include <string>
#include <string_view>

#include "app/gui/fonts.h"
#include "app/gui/texture_cache.h"
#include "app/gui/theme.h"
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
// Plain text, wrapped at the right edge of the available region.
void text(std::string_view value);
void text(std::string_view value, const ImVec4& color);
void text(std::string_view value, const ImVec4& color, ImFont* font);
void heading(const Style& style, std::string_view value);

// A button whose label is drawn as plain text, under an id of its own. The
// width shrinks to what is available.
bool button(std::string_view label, std::string_view id, ImVec2 size = ImVec2(0, 0));
// A button with a fixed text label (no "##" in it) and its label as id.
bool button(std::string_view label, ImVec2 size = ImVec2(0, 0));

// Single-line or multi-line fields bound to a growing string.
bool input_text(std::string_view id, std::string& value, std::string_view hint, bool masked = false,
                float width = 0);
bool input_text(std::string_view id, SecretString& value, std::string_view hint, bool masked = false,
                float width = 0);
bool input_multiline(std::string_view id, SecretString& value, std::string_view hint, ImVec2 size);

// True right after Enter was pressed in the field drawn last: the toolkit
// leaves a single-line field on Enter. A form with one button treats it as
// a press of that button.
bool entered();

// The status line of a screen: green when it begins with "✅", otherwise in
// `other`. Nothing is drawn for an empty line or the seed hand-back.
void status_line(std::string_view line, const ImVec4& other, float space_before);

// The width a fixed-size control may take: what it asks, at most what is left.
float fit_width(float wanted);

// Wipes the toolkit's copy of the text field being edited (a password, say).
void wipe_toolkit_text_buffers();

}  // namespace orbanite::app::ui
