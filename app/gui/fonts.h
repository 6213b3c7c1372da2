// The fonts of the interface: Noto Sans (regular and bold) with a symbol
// and emoji font merged behind it, rasterised by FreeType at every text
// size the screens use.
#pragma once

#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "imgui.h"

namespace orbanite::gui {

// The key under which the embedded text font is registered.
inline constexpr std::string_view kUniversalFontKey = "ma_police_universelle";

// Body text size, in points (the toolkit's default style).
inline constexpr float kBodyTextSize = 15.0f;
// The toolkit's heading style.
inline constexpr float kHeadingTextSize = 20.0f;

// The characters an atlas holds, at every size and weight.
enum class GlyphSet {
  // ASCII and the characters of the interface's texts, its emoji in
  // colour: what the first screens draw, built quickly.
  kFirstFrame,
  // Beside those, the Latin scripts and punctuation a user may type, and
  // every emoji of the colour font.
  kEverything,
};

class FontLibrary {
 public:
  // Adds the fonts to `atlas` (which must be empty) and builds it. The first
  // font added, the body font, becomes the atlas's default font. The atlas
  // refers to the glyph ranges held here: it may be built again only while
  // this library (or the one it was moved into) lives.
  void build(ImFontAtlas& atlas, GlyphSet set = GlyphSet::kEverything);

  // The symbols kept in their text form (arrows, ©, ®...) that the emoji
  // selector U+FE0F follows are redrawn from their colour form: the toolkit
  // draws each character alone. Called on a frame's drawn vertices, after
  // the toolkit's Render.
  void draw_selected_emoji(ImDrawData& data) const;

  ImFont* body() const { return regular(kBodyTextSize); }
  ImFont* heading() const { return bold(kHeadingTextSize); }
  // The font of the nearest size built.
  ImFont* regular(float size) const { return nearest(regular_, size); }
  ImFont* bold(float size) const { return nearest(bold_, size); }

 private:
  struct Sized {
    float size;
    ImFont* font;
  };
  static ImFont* nearest(const std::vector<Sized>& fonts, float size);

  std::vector<Sized> regular_;
  std::vector<Sized> bold_;
  std::vector<ImWchar> text_ranges_;
  std::vector<ImWchar> symbol_ranges_;
  // A symbol's text glyph (by its texture corner) and its colour form.
  struct TextTwin {
    float text_x0, text_y0, text_x1, text_advance;
    ImVec4 cell;  // x0, y0, x1, y1 from the pen, at the font's size
    ImVec4 uv;    // u0, v0, u1, v1
  };
  std::map<std::pair<float, float>, TextTwin> twins_;
  ImVec2 selector_uv_;
};

// Code points that are drawn with no width and no ink (variation selectors,
// the zero-width joiner, the keycap mark): the fonts have no glyph for them.
bool is_invisible_code_point(ImWchar code_point);

// Selects a font for the lifetime of the object.
class ScopedFont {
 public:
  explicit ScopedFont(ImFont* font) { ImGui::PushFont(font); }
  ~ScopedFont() { ImGui::PopFont(); }
  ScopedFont(const ScopedFont&) = delete;
  ScopedFont& operator=(const ScopedFont&) = delete;
};

}  // namespace orbanite::gui
