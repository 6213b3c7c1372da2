#include "app/gui/fonts.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <vector>

#include "app/gui/embedded_assets.h"
#include "imgui_freetype.h"

#include <ft2build.h>
#include FT_FREETYPE_H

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

// The characters drawn as emoji by default (Unicode's Emoji_Presentation):
// those below U+1F000, and the planes above it. Symbols shown as text by
// default (arrows, ✓, ⚠ without its selector) keep the text fonts' form.
bool is_emoji_presentation(char32_t cp) {
  static constexpr char32_t kBmpRanges[][2] = {
      {0x231A, 0x231B}, {0x23E9, 0x23EC}, {0x23F0, 0x23F0}, {0x23F3, 0x23F3}, {0x25FD, 0x25FE}, {0x2614, 0x2615},
      {0x2648, 0x2653}, {0x267F, 0x267F}, {0x2693, 0x2693}, {0x26A1, 0x26A1}, {0x26AA, 0x26AB}, {0x26BD, 0x26BE},
      {0x26C4, 0x26C5}, {0x26CE, 0x26CE}, {0x26D4, 0x26D4}, {0x26EA, 0x26EA}, {0x26F2, 0x26F3}, {0x26F5, 0x26F5},
      {0x26FA, 0x26FA}, {0x26FD, 0x26FD}, {0x2705, 0x2705}, {0x270A, 0x270B}, {0x2728, 0x2728}, {0x274C, 0x274C},
      {0x274E, 0x274E}, {0x2753, 0x2755}, {0x2757, 0x2757}, {0x2795, 0x2797}, {0x27B0, 0x27B0}, {0x27BF, 0x27BF},
      {0x2B1B, 0x2B1C}, {0x2B50, 0x2B50}, {0x2B55, 0x2B55}};
  if (cp >= 0x1F000) return true;
  for (const auto& range : kBmpRanges)
    if (cp >= range[0] && cp <= range[1]) return true;
  return false;
}

// One emoji of the colour font, straight (not premultiplied) RGBA at the
// size of its bitmap strike.
struct ColourEmoji {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// The colour font's emoji for the interface's emoji characters. The font
// holds bitmaps of one size only (PNG strikes of 109 pixels), which the
// toolkit's FreeType builder cannot scale: they are read here and scaled
// into the atlas by hand.
std::map<char32_t, ColourEmoji> load_colour_emoji(std::span<const std::uint8_t> font) {
  std::map<char32_t, ColourEmoji> emoji;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return emoji;
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(library, font.data(), static_cast<FT_Long>(font.size()), 0, &face) == 0) {
    if (face->num_fixed_sizes > 0 && FT_Select_Size(face, 0) == 0) {
      for (ImWchar cp : kInterfaceCodePoints) {
        if (!is_emoji_presentation(static_cast<char32_t>(cp))) continue;
        const FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(cp));
        if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_COLOR) != 0) continue;
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        if (bitmap.pixel_mode != FT_PIXEL_MODE_BGRA || bitmap.width == 0 || bitmap.rows == 0) continue;
        ColourEmoji picture;
        picture.width = static_cast<int>(bitmap.width);
        picture.height = static_cast<int>(bitmap.rows);
        picture.rgba.resize(static_cast<std::size_t>(picture.width) * picture.height * 4);
        for (int y = 0; y < picture.height; ++y) {
          const std::uint8_t* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
          for (int x = 0; x < picture.width; ++x) {
            std::uint8_t* out = &picture.rgba[(static_cast<std::size_t>(y) * picture.width + x) * 4];
            // FreeType gives premultiplied BGRA.
            out[0] = row[x * 4 + 2];
            out[1] = row[x * 4 + 1];
            out[2] = row[x * 4 + 0];
            out[3] = row[x * 4 + 3];
          }
        }
        emoji.emplace(static_cast<char32_t>(cp), std::move(picture));
      }
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return emoji;
}

// `picture` scaled down into a width x height rectangle of an RGBA atlas
// (each target pixel the mean of the source pixels it covers, on
// premultiplied values), stored as straight alpha for the toolkit's blending.
void blit_scaled(const ColourEmoji& picture, std::uint32_t* atlas, int atlas_width, int left, int top, int width,
                 int height) {
  for (int y = 0; y < height; ++y) {
    const int y0 = y * picture.height / height;
    const int y1 = std::max(y0 + 1, (y + 1) * picture.height / height);
    for (int x = 0; x < width; ++x) {
      const int x0 = x * picture.width / width;
      const int x1 = std::max(x0 + 1, (x + 1) * picture.width / width);
      std::uint32_t sum[4] = {0, 0, 0, 0};
      for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx)
          for (int c = 0; c < 4; ++c)
            sum[c] += picture.rgba[(static_cast<std::size_t>(sy) * picture.width + sx) * 4 + c];
      const std::uint32_t count = static_cast<std::uint32_t>((y1 - y0) * (x1 - x0));
      const std::uint32_t alpha = sum[3] / count;
      std::uint32_t colour[3] = {0, 0, 0};
      if (alpha > 0)
        for (int c = 0; c < 3; ++c) colour[c] = std::min<std::uint32_t>(255, sum[c] / count * 255 / alpha);
      atlas[static_cast<std::size_t>(top + y) * atlas_width + left + x] = IM_COL32(colour[0], colour[1], colour[2], alpha);
    }
  }
}

// An emoji cell for a font of `size` points: the text's line box, which the
// colour font's pictures fill with their own margin; never taller, so a
// widget that clips at its text's height cuts no emoji.
struct EmojiCell {
  int width, height;
  float advance;
  ImVec2 offset;
};
EmojiCell emoji_cell(const ColourEmoji& picture, float size) {
  const int height = static_cast<int>(std::round(size));
  const int width = std::max(1, static_cast<int>(std::round(static_cast<float>(height) * picture.width / picture.height)));
  const float side = std::round(size * 0.08f);
  return {width, height, static_cast<float>(width) + 2 * side, ImVec2(side, 0.0f)};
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
  // The colour emoji take the place of the symbol fonts' forms, in cells of
  // the atlas filled once it is built.
  const std::map<char32_t, ColourEmoji> emoji = load_colour_emoji(assets.font_emoji);
  struct EmojiRect {
    int rect;
    ImFont* font;
    const ColourEmoji* picture;
  };
  std::vector<EmojiRect> emoji_rects;
  const auto add_emoji = [&](const std::vector<Sized>& fonts) {
    for (const Sized& sized : fonts) {
      for (const auto& [cp, picture] : emoji) {
        const EmojiCell cell = emoji_cell(picture, sized.size);
        const int rect = atlas.AddCustomRectFontGlyph(sized.font, static_cast<ImWchar>(cp), cell.width, cell.height,
                                                      cell.advance, cell.offset);
        emoji_rects.push_back({rect, sized.font, &picture});
      }
    }
  };
  add_emoji(regular_);
  add_emoji(bold_);
  atlas.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
  atlas.FontBuilderFlags = ImGuiFreeTypeBuilderFlags_LightHinting;
  atlas.Build();
  if (!emoji_rects.empty()) {
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
    for (const EmojiRect& placed : emoji_rects) {
      const ImFontAtlasCustomRect* rect = atlas.GetCustomRectByIndex(placed.rect);
      if (!rect->IsPacked()) continue;
      blit_scaled(*placed.picture, reinterpret_cast<std::uint32_t*>(pixels), width, rect->X, rect->Y, rect->Width,
                  rect->Height);
      // Drawn in their own colours, never tinted by the text colour.
      if (const ImFontGlyph* glyph = placed.font->FindGlyphNoFallback(static_cast<ImWchar>(rect->GlyphID)))
        const_cast<ImFontGlyph*>(glyph)->Colored = 1;
    }
  }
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
