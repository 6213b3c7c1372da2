#include "app/gui/fonts.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "app/gui/embedded_assets.h"
#include "imgui_freetype.h"

namespace orbanite::gui {
namespace {

// Every non-ASCII character of the program's texts (generated at build time).
constexpr ImWchar kInterfaceCodePoints[] = {
#include "interface_code_points.inc"
};

constexpr float kRegularSizes[] = {10, 12, 14, kBodyTextSize, 16, 18, 20, 24, 32};
constexpr float kBoldSizes[] = {kBodyTextSize, 16, 18, kHeadingTextSize, 24, 32};

constexpr ImWchar kInvisible[] = {0x200B, 0x200C, 0x200D, 0xFE0E, 0xFE0F};

// Text typed by the user or coming from outside: the Latin scripts and the
// common punctuation, beside the interface's own characters.
constexpr ImWchar kTextRanges[] = {0x0020, 0x00FF, 0x0100, 0x017F, 0x2000, 0x206F, 0x20AC, 0x20AC, 0};

const ImWchar* interface_ranges() {
  static ImVector<ImWchar> ranges = [] {
    ImFontGlyphRangesBuilder builder;
    builder.AddRanges(kTextRanges);
    for (ImWchar cp : kInterfaceCodePoints) builder.AddChar(cp);
    ImVector<ImWchar> built;
    builder.BuildRanges(&built);
    return built;
  }();
  return ranges.Data;
}

ImFont* add_font(ImFontAtlas& atlas, std::span<const std::uint8_t> text_font, float size, const char* name) {
  const auto& assets = embedded_assets();
  ImFontConfig config;
  config.FontDataOwnedByAtlas = false;  // the bytes live in the binary
  config.OversampleH = 1;
  config.OversampleV = 1;
  config.PixelSnapH = true;
  std::snprintf(config.Name, sizeof(config.Name), "%s %.0f", name, size);
  ImFont* font = atlas.AddFontFromMemoryTTF(const_cast<std::uint8_t*>(text_font.data()),
                                            static_cast<int>(text_font.size()), size, &config, interface_ranges());
  ImFontConfig symbols;
  symbols.FontDataOwnedByAtlas = false;
  symbols.MergeMode = true;
  symbols.OversampleH = 1;
  symbols.OversampleV = 1;
  // The symbol font draws small beside Noto Sans: a little larger, lowered
  // onto the text's baseline, each emoji in a cell at least as wide as tall.
  const float symbol_size = std::round(size * 1.15f);
  symbols.GlyphMinAdvanceX = symbol_size;
  symbols.GlyphOffset = ImVec2(0.0f, std::round(size * 0.08f));
  atlas.AddFontFromMemoryTTF(const_cast<std::uint8_t*>(assets.font_symbols.data()),
                             static_cast<int>(assets.font_symbols.size()), symbol_size, &symbols,
                             interface_ranges());
  ImFontConfig last_resort = symbols;
  atlas.AddFontFromMemoryTTF(const_cast<std::uint8_t*>(assets.font_last_resort.data()),
                             static_cast<int>(assets.font_last_resort.size()), symbol_size, &last_resort,
                             interface_ranges());
  return font;
}

void add_invisible_glyphs(ImFont& font) {
  for (ImWchar cp : kInvisible) {
    if (font.FindGlyphNoFallback(cp) == nullptr) {
      font.AddGlyph(nullptr, cp, 0, 0, 0, 0, 0, 0, 0, 0, 0.0f);
    }
  }
  font.BuildLookupTable();
}

}  // namespace

bool is_invisible_code_point(ImWchar code_point) {
  return std::find(std::begin(kInvisible), std::end(kInvisible), code_point) != std::end(kInvisible);
}

void FontLibrary::build(ImFontAtlas& atlas) {
  const auto& assets = embedded_assets();
  regular_.clear();
  bold_.clear();
  // The body font first: it becomes the default font of the toolkit.
  regular_.push_back({kBodyTextSize, add_font(atlas, assets.font_regular, kBodyTextSize,
                                              kUniversalFontKey.data())});
  for (float size : kRegularSizes) {
    if (size == kBodyTextSize) continue;
    regular_.push_back({size, add_font(atlas, assets.font_regular, size, kUniversalFontKey.data())});
  }
  for (float size : kBoldSizes) bold_.push_back({size, add_font(atlas, assets.font_bold, size, "Noto Sans Bold")});
  atlas.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
  atlas.FontBuilderFlags = ImGuiFreeTypeBuilderFlags_LightHinting;
  atlas.Build();
  for (auto& sized : regular_) add_invisible_glyphs(*sized.font);
  for (auto& sized : bold_) add_invisible_glyphs(*sized.font);
}

ImFont* FontLibrary::nearest(const std::vector<Sized>& fonts, float size) {
  ImFont* best = nullptr;
  float best_distance = 0;
  for (const auto& sized : fonts) {
    const float distance = std::fabs(sized.size - size);
    if (best == nullptr || distance < best_distance) {
      best = sized.font;
      best_distance = distance;
    }
  }
  return best != nullptr ? best : ImGui::GetFont();
}

}  // namespace orbanite::gui
