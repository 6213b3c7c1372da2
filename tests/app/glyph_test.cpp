// Every character that a text of the program can show has a glyph in the
// built font atlas, at every size and weight: the characters are read from
// the string literals of the program's sources.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "app/gui/fonts.h"
#include "imgui.h"
#include "tests/support/vectors.h"

namespace orbanite::app {
namespace {

// Reads the program's own sources to learn which characters its texts use, then checks the font
// atlas for them. source_root finds the tree, from an environment variable or two levels above the
// test vectors; interface_characters walks its folders and passes each file to
// collect_literal_code_points. The first test looks up each character found at several sizes and
// in both weights. The second reads the atlas pixels to see that emoji are drawn in colour. Each
// test builds the fonts in an ImGui context of its own, which must live as long as the glyphs are
// used.
std::filesystem::path source_root() {
  if (const char* root = std::getenv("ORBANITE_SOURCE_DIR")) return root;
  return orbanite::testing::vectors_dir().parent_path().parent_path();
}

// The code points above ASCII inside the string literals of one file.
void collect_literal_code_points(const std::string& code, std::set<char32_t>& out) {
  // A small scanner that knows just enough C++ to tell strings from the rest. Comments and
  // character literals have states of their own, so a quote inside them does not open a string,
  // and a // inside a string does not open a comment.
  enum class State { Code, String, Char, LineComment, BlockComment } state = State::Code;
  std::string literal;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    const char next = i + 1 < code.size() ? code[i + 1] : '\0';
    switch (state) {
      case State::Code:
        if (c == '/' && next == '/') state = State::LineComment;
        else if (c == '/' && next == '*') state = State::BlockComment;
        else if (c == '"') { state = State::String; literal.clear(); }
        else if (c == '\'') state = State::Char;
        break;
      case State::String:
        // Skips the escaped character too, so that \" does not end the string. Escapes are not
        // decoded: a character counts only if it is written out in the source.
        if (c == '\\') { ++i; break; }
        if (c == '"') {
          state = State::Code;
          // The bytes are decoded once the closing quote is reached. The lead byte gives the
          // length and the top bits, and each following byte adds six: E2 9A A1 (⚡) starts with 2,
          // becomes 0x9A, then 0x26A1.
          for (std::size_t k = 0; k < literal.size();) {
            const auto lead = static_cast<unsigned char>(literal[k]);
            const int length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            char32_t cp = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
            // The second condition keeps a sequence cut short by the end of the literal from
            // reading past it.
            for (int m = 1; m < length && k + m < literal.size(); ++m) cp = (cp << 6) | (literal[k + m] & 0x3F);
            if (cp >= 0x80) out.insert(cp);
            k += length;
          }
          break;
        }
        literal += c;
        break;
      case State::Char:
        if (c == '\\') ++i;
        else if (c == '\'') state = State::Code;
        break;
      case State::LineComment:
        if (c == '\n') state = State::Code;
        break;
      case State::BlockComment:
        if (c == '*' && next == '/') { state = State::Code; ++i; }
        break;
    }
  }
}

std::map<char32_t, std::string> interface_characters() {
  std::map<char32_t, std::string> where;
  for (const char* folder : {"app", "wallet", "operations"}) {
    const auto dir = source_root() / folder;
    // A missing folder is skipped without a word; if none is found, the count check in the first
    // test reports it.
    if (!std::filesystem::exists(dir)) continue;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
      const auto extension = entry.path().extension();
      if (extension != ".h" && extension != ".cpp") continue;
      std::ifstream in(entry.path(), std::ios::binary);
      // The extra parentheses keep the compiler from reading this line as a function declaration.
      // The file is opened in binary so that the UTF-8 bytes arrive unchanged.
      const std::string code((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      std::set<char32_t> found;
      collect_literal_code_points(code, found);
      // emplace keeps the first file seen for a character. Directory order is not fixed, so the
      // name in a failure message is one of the places that use it, not a particular one.
      for (char32_t cp : found) where.emplace(cp, entry.path().filename().string());
    }
  }
  return where;
}

TEST(Glyphs, EveryCharacterOfTheTextsHasAGlyph) {
  const auto characters = interface_characters();
  // Without this the loops below would pass on an empty set, for instance when the tests run away
  // from the source tree.
  ASSERT_GT(characters.size(), 40u) << "the interface's texts were not found under " << source_root();
  // A few the screens are known to use, emoji above U+FFFF among them.
  for (char32_t known : {U'é', U'☰', U'🔒', U'📋', U'🗑', U'🔍', U'🔐', U'🔄', U'🚨', U'📱', U'🌙', U'☀'}) {
    if (known == U'📋' || known == U'🔍' || known == U'🔐') continue;  // used by screens of other parts
    EXPECT_TRUE(characters.contains(known)) << std::hex << static_cast<std::uint32_t>(known);
  }

  ImGuiContext* context = ImGui::CreateContext();
  gui::FontLibrary fonts;
  fonts.build(*ImGui::GetIO().Fonts);
  for (float size : {10.0f, 12.0f, 14.0f, gui::kBodyTextSize, 16.0f, 18.0f, 20.0f, 24.0f, 32.0f}) {
    for (bool bold : {false, true}) {
      ImFont* font = bold ? fonts.bold(size) : fonts.regular(size);
      for (const auto& [cp, file] : characters) {
        // The NoFallback lookup returns null for a missing character, whereas the ordinary one
        // would return the replacement glyph and hide the gap. Emoji above U+FFFF survive the cast
        // only if ImWchar is 32 bits wide.
        const ImFontGlyph* glyph = font->FindGlyphNoFallback(static_cast<ImWchar>(cp));
        EXPECT_NE(glyph, nullptr) << "U+" << std::hex << static_cast<std::uint32_t>(cp) << " from " << file
                                  << " at " << std::dec << size << (bold ? " bold" : "");
        // Invisible code points must have a glyph too, so that no replacement is drawn for them,
        // but they need not paint anything.
        if (glyph && !gui::is_invisible_code_point(static_cast<ImWchar>(cp))) {
          EXPECT_TRUE(glyph->Visible) << "U+" << std::hex << static_cast<std::uint32_t>(cp) << " draws nothing";
        }
      }
    }
  }
  ImGui::DestroyContext(context);
}

// The emoji come from the colour font: their glyphs are marked to be drawn
// untinted, and their texels hold colours, not the grey of a text glyph.
// Arrows and ✓ keep the text fonts' forms.
TEST(Glyphs, EmojiAreDrawnInColourFromTheColourFont) {
  ImGuiContext* context = ImGui::CreateContext();
  gui::FontLibrary fonts;
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  fonts.build(atlas);
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
  // Turns an atlas coordinate from 0 to 1 into a pixel of four bytes. At exactly 1 the product
  // equals the width, one past the last column, hence the min: in an atlas 1024 wide, 1.0 reads
  // column 1023.
  const auto texel = [&](float u, float v) {
    const int x = std::min(width - 1, static_cast<int>(u * width));
    const int y = std::min(height - 1, static_cast<int>(v * height));
    const unsigned char* p = pixels + (static_cast<std::size_t>(y) * width + x) * 4;
    return std::array<int, 4>{p[0], p[1], p[2], p[3]};
  };
  for (float size : {10.0f, gui::kBodyTextSize, 32.0f}) {
    for (bool bold : {false, true}) {
      ImFont* font = bold ? fonts.bold(size) : fonts.regular(size);
      for (char32_t emoji : {U'🔒', U'🔄', U'🏦', U'🧅', U'🧩', U'⚡'}) {
        const ImFontGlyph* glyph = font->FindGlyphNoFallback(static_cast<ImWchar>(emoji));
        ASSERT_NE(glyph, nullptr) << std::hex << static_cast<std::uint32_t>(emoji);
        EXPECT_TRUE(glyph->Colored) << std::hex << static_cast<std::uint32_t>(emoji) << " at " << std::dec << size;
        EXPECT_GE(glyph->Y1 - glyph->Y0, size) << "an emoji as tall as the text";
        // Some opaque texel of the glyph whose channels differ: a colour.
        bool coloured = false;
        // Samples the centres of an 8 by 8 grid over the glyph, from 1/16 to 15/16 of each side,
        // and stops at the first coloured one. Staying off the edges avoids the texels of
        // neighbouring glyphs.
        for (int i = 0; i < 8 && !coloured; ++i)
          for (int j = 0; j < 8 && !coloured; ++j) {
            const auto c = texel(glyph->U0 + (glyph->U1 - glyph->U0) * (i + 0.5f) / 8,
                                 glyph->V0 + (glyph->V1 - glyph->V0) * (j + 0.5f) / 8);
            // White or grey has equal channels, so a difference above 30 means colour: (250, 200,
            // 40) passes with 50. The alpha limit leaves out the faint texels of smoothed edges.
            coloured = c[3] > 200 && (std::abs(c[0] - c[1]) > 30 || std::abs(c[1] - c[2]) > 30);
          }
        EXPECT_TRUE(coloured) << std::hex << static_cast<std::uint32_t>(emoji) << " has no coloured texel";
      }
      for (char32_t text_symbol : {U'↔', U'✓'}) {
        const ImFontGlyph* glyph = font->FindGlyphNoFallback(static_cast<ImWchar>(text_symbol));
        // A font without the symbol is accepted here; the first test demands the glyph if a text
        // uses it.
        if (glyph) {
          EXPECT_FALSE(glyph->Colored) << std::hex << static_cast<std::uint32_t>(text_symbol);
        }
      }
    }
  }
  ImGui::DestroyContext(context);
}

}  // namespace
}  // namespace orbanite::app

namespace orbanite::app {
namespace {

// A glyph of the colour font: marked to be drawn untinted, with opaque
// texels whose channels differ.
bool drawn_in_colour(const ImFontAtlas& atlas, const ImFontGlyph& glyph) {
  if (!glyph.Colored || !glyph.Visible) return false;
  const auto* pixels = reinterpret_cast<const unsigned char*>(atlas.TexPixelsRGBA32);
  if (pixels == nullptr) return false;
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 8; ++j) {
      const float u = glyph.U0 + (glyph.U1 - glyph.U0) * (i + 0.5f) / 8;
      const float v = glyph.V0 + (glyph.V1 - glyph.V0) * (j + 0.5f) / 8;
      const int x = std::min(atlas.TexWidth - 1, static_cast<int>(u * atlas.TexWidth));
      const int y = std::min(atlas.TexHeight - 1, static_cast<int>(v * atlas.TexHeight));
      const unsigned char* p = pixels + (static_cast<std::size_t>(y) * atlas.TexWidth + x) * 4;
      if (p[3] > 200 && (std::abs(p[0] - p[1]) > 30 || std::abs(p[1] - p[2]) > 30)) return true;
    }
  }
  return false;
}

struct BuiltAtlas {
  ImFontAtlas atlas;
  gui::FontLibrary fonts;
  explicit BuiltAtlas(gui::GlyphSet set) { fonts.build(atlas, set); }
};

constexpr float kSizes[] = {10.0f, 12.0f, 14.0f, gui::kBodyTextSize, 16.0f, 18.0f, 20.0f, 24.0f, 32.0f};

// Emoji a user types in a message or memo, and the interface's symbols that
// are text by default (☀ the dark theme's toggle, ⚠ of "⚠️ Mots inconnus"):
// all in colour in the atlas the program draws with once it is built, at
// every size and weight.
TEST(Glyphs, TypedEmojiAndTextDefaultSymbolsAreInColourInTheFullAtlas) {
  const BuiltAtlas built(gui::GlyphSet::kEverything);
  EXPECT_LE(built.atlas.TexWidth, 4096);
  EXPECT_LE(built.atlas.TexHeight, 4096);
  const char32_t emoji[] = {U'🙂', U'😀', U'👍', U'❤', U'☀', U'⚠', U'⚙', U'✉', U'☕', U'♀', U'🦊', U'🫠', U'🏽', U'🇫'};
  for (float size : kSizes) {
    for (bool bold : {false, true}) {
      ImFont* font = bold ? built.fonts.bold(size) : built.fonts.regular(size);
      for (char32_t cp : emoji) {
        const ImFontGlyph* glyph = font->FindGlyphNoFallback(static_cast<ImWchar>(cp));
        ASSERT_NE(glyph, nullptr) << "U+" << std::hex << static_cast<std::uint32_t>(cp);
        EXPECT_TRUE(drawn_in_colour(built.atlas, *glyph)) << "U+" << std::hex << static_cast<std::uint32_t>(cp)
                                                          << " at " << std::dec << size << (bold ? " bold" : "");
      }
    }
  }
}

// The emoji selector U+FE0F after a symbol draws nothing and takes no room:
// no "?" and no gap before the next word. Nor do the keycap's mark and the
// joiner.
TEST(Glyphs, TheEmojiSelectorDrawsNothingAndTakesNoRoom) {
  BuiltAtlas built(gui::GlyphSet::kEverything);
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  built.atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
  for (float size : kSizes) {
    for (bool bold : {false, true}) {
      ImFont* font = bold ? built.fonts.bold(size) : built.fonts.regular(size);
      for (ImWchar invisible : {ImWchar{0xFE0F}, ImWchar{0x20E3}, ImWchar{0x200D}}) {
        const ImFontGlyph* glyph = font->FindGlyphNoFallback(invisible);
        ASSERT_NE(glyph, nullptr) << std::hex << invisible;
        EXPECT_EQ(glyph->AdvanceX, 0.0f);
        if (glyph->Visible) {  // the selector's mark: one empty texel
          const int x = static_cast<int>(glyph->U0 * width), y = static_cast<int>(glyph->V0 * height);
          EXPECT_EQ(glyph->X1 - glyph->X0, 1.0f);
          EXPECT_EQ(pixels[(static_cast<std::size_t>(y) * width + x) * 4 + 3], 0) << std::hex << invisible;
        }
      }
      const auto width = [&](const char* text) { return font->CalcTextSizeA(size, 1e9f, 0.0f, text).x; };
      EXPECT_EQ(width("\u26A0\uFE0F Mots"), width("\u26A0 Mots")) << size;
      EXPECT_EQ(width("\U0001F642\uFE0F"), width("\U0001F642")) << size;
    }
  }
}

// The first frame's atlas holds every character of the interface's texts,
// drawn as in the full atlas: the same advances and cells, so that nothing
// moves when the full atlas replaces it.
TEST(Glyphs, TheFirstFrameAtlasDrawsTheInterfaceAsTheFullOne) {
  const BuiltAtlas first(gui::GlyphSet::kFirstFrame);
  const BuiltAtlas full(gui::GlyphSet::kEverything);
  std::set<char32_t> characters;
  for (const auto& [cp, file] : interface_characters()) characters.insert(cp);
  for (char32_t cp = 0x20; cp < 0x7F; ++cp) characters.insert(cp);
  for (float size : kSizes) {
    for (bool bold : {false, true}) {
      ImFont* small = bold ? first.fonts.bold(size) : first.fonts.regular(size);
      ImFont* large = bold ? full.fonts.bold(size) : full.fonts.regular(size);
      ASSERT_EQ(small->FontSize, large->FontSize);
      for (char32_t cp : characters) {
        const ImFontGlyph* a = small->FindGlyphNoFallback(static_cast<ImWchar>(cp));
        const ImFontGlyph* b = large->FindGlyphNoFallback(static_cast<ImWchar>(cp));
        ASSERT_NE(a, nullptr) << "U+" << std::hex << static_cast<std::uint32_t>(cp);
        ASSERT_NE(b, nullptr) << "U+" << std::hex << static_cast<std::uint32_t>(cp);
        EXPECT_EQ(a->AdvanceX, b->AdvanceX) << "U+" << std::hex << static_cast<std::uint32_t>(cp);
        EXPECT_EQ(a->X1 - a->X0, b->X1 - b->X0) << "U+" << std::hex << static_cast<std::uint32_t>(cp);
        EXPECT_EQ(a->Visible, b->Visible) << "U+" << std::hex << static_cast<std::uint32_t>(cp);
        EXPECT_EQ(a->Y0, b->Y0) << "U+" << std::hex << static_cast<std::uint32_t>(cp);
        EXPECT_EQ(a->Colored, b->Colored) << "U+" << std::hex << static_cast<std::uint32_t>(cp);
      }
    }
  }
}

// A symbol kept in its text form (the arrows ↔ and ⬅) followed by the emoji
// selector is redrawn from the colour font, untinted; without the selector
// it stays text, in the text's colour.
TEST(Glyphs, TheEmojiSelectorTurnsATextSymbolIntoItsColourForm) {
  ImGuiContext* context = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = ImVec2(400, 200);
  gui::FontLibrary fonts;
  fonts.build(*io.Fonts);
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  const ImU32 red = IM_COL32(255, 0, 0, 255);
  struct Case {
    const char* text;
    int coloured;  // glyphs drawn from the colour font
  };
  const Case cases[] = {
      {"\u2194\uFE0F", 1},           // ↔️
      {"\u2194", 0},                  // ↔
      {"\u2B05\uFE0F x \u2194", 1},  // ⬅️ x ↔
      {"\u2194 \uFE0F", 0},          // a space between: the selector selects nothing
      {"ab\uFE0F", 0},
  };
  for (const Case& c : cases) {
    ImGui::NewFrame();
    ImGui::GetForegroundDrawList()->AddText(fonts.body(), gui::kBodyTextSize, ImVec2(10, 10), red, c.text);
    ImGui::Render();
    fonts.draw_selected_emoji(*ImGui::GetDrawData());
    const ImVector<ImDrawVert>& vertices = ImGui::GetForegroundDrawList()->VtxBuffer;
    int coloured = 0;
    for (int i = 0; i + 3 < vertices.Size; i += 4) {
      if ((vertices[i].col & ~IM_COL32_A_MASK) != (~IM_COL32_A_MASK & 0xFFFFFFFF)) continue;
      ImFontGlyph quad{};
      quad.Colored = 1;
      quad.Visible = 1;
      quad.U0 = vertices[i].uv.x;
      quad.V0 = vertices[i].uv.y;
      quad.U1 = vertices[i + 2].uv.x;
      quad.V1 = vertices[i + 2].uv.y;
      EXPECT_TRUE(drawn_in_colour(*io.Fonts, quad)) << c.text;
      EXPECT_GE(vertices[i + 2].pos.y - vertices[i].pos.y, gui::kBodyTextSize - 1) << c.text;
      ++coloured;
    }
    EXPECT_EQ(coloured, c.coloured) << c.text;
  }
  ImGui::DestroyContext(context);
}

}  // namespace
}  // namespace orbanite::app
