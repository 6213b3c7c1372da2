// The dark and light themes: the toolkit's own visuals with the sunken-field
// colour replaced, and the four colours handed to the screens.
#pragma once

#include <cstdint>

#include "imgui.h"

namespace orbanite::gui {

// RGBA bytes with premultiplied alpha, as the screens receive them.
struct Rgba {
  std::uint8_t r, g, b, a;
  bool operator==(const Rgba&) const = default;
};

struct ThemeColors {
  Rgba field_background;  // text fields and other sunken areas
  Rgba frame_fill;        // the frame around every screen
  Rgba card_fill;
  Rgba strong_text;
  Rgba soft_text;
};

const ThemeColors& theme_colors(bool dark_mode);

// Replaces `style` with the toolkit's dark or light visuals and the
// overrides of the theme.
void apply_theme(ImGuiStyle& style, bool dark_mode);

// A premultiplied colour as the toolkit's packed colour (which is straight
// alpha), and as a float colour.
ImU32 to_packed(Rgba color);
ImVec4 to_float(Rgba color);
// An opaque RGB colour.
inline ImVec4 rgb(int r, int g, int b) { return ImVec4(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f); }

// The window's clear colour: grey 12 with alpha 180 of 255, premultiplied.
ImVec4 clear_color();

}  // namespace orbanite::gui
