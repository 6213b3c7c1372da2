#include "app/gui/fonts.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <optional>
#include <new>
#include <span>
#include <system_error>
#include <thread>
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

// No width and no ink: the zero-width space and joiners, the variation
// selectors (each character's form is fixed, see drawn_in_colour) and the
// keycap's enclosing mark, whose digit is drawn.
constexpr ImWchar kInvisible[] = {0x200B, 0x200C, 0x200D, 0x20E3, 0xFE0E, 0xFE0F};

// Text typed by the user or coming from outside: the Latin scripts and the
// common punctuation, beside the interface's own characters. The first
// frame's atlas holds ASCII only: the first screens show no text typed yet.
constexpr ImWchar kTextRanges[] = {0x0020, 0x00FF, 0x0100, 0x017F, 0x2000, 0x206F, 0x20AC, 0x20AC, 0};
constexpr ImWchar kFirstFrameTextRanges[] = {0x0020, 0x007E, 0};

// Characters of the colour font that keep the text fonts' form: letters
// and signs of running text (©, ®, ™, ‼), the arrows and the geometric
// shapes used as bullets. Every other character of the colour font is drawn
// in colour, the text-default symbols among them (☀, ⚠, ❤, the ♀ that ends a
// person's sequence), so that a symbol followed by the emoji selector
// U+FE0F is drawn as the selector asks.
constexpr char32_t kKeptAsText[][2] = {
    {0x00A9, 0x00A9}, {0x00AE, 0x00AE}, {0x203C, 0x203C}, {0x2049, 0x2049}, {0x2122, 0x2122}, {0x2139, 0x2139},
    {0x2194, 0x21AA}, {0x24C2, 0x24C2}, {0x25AA, 0x25AB}, {0x25B6, 0x25B6}, {0x25C0, 0x25C0}, {0x25FB, 0x25FC},
    {0x27A1, 0x27A1}, {0x2934, 0x2935}, {0x2B05, 0x2B07}, {0x3030, 0x3030}, {0x303D, 0x303D}};

bool invisible(char32_t cp) {
  return std::find(std::begin(kInvisible), std::end(kInvisible), static_cast<ImWchar>(cp)) != std::end(kInvisible);
}

bool kept_as_text(char32_t cp) {
  for (const auto& range : kKeptAsText)
    if (cp >= range[0] && cp <= range[1]) return true;
  return false;
}

// For a character the colour font has: whether it is drawn from it. The
// tags (U+E0020..U+E007F) stay out: their index would make every font's
// lookup table seven times larger.
bool drawn_in_colour(char32_t cp) {
  return cp >= 0xA0 && cp < 0xE0000 && !invisible(cp) && !kept_as_text(cp);
}

// The colour font, opened once per thread that reads it (a FreeType face is
// not shared between threads). Its emoji are bitmaps of one size only (PNG
// strikes of 109 pixels), which the toolkit's FreeType builder cannot
// scale: they are read here and scaled into the atlas by hand.
class ColourFont {
 public:
  explicit ColourFont(std::span<const std::uint8_t> font) {
    if (FT_Init_FreeType(&library_) != 0) {
      library_ = nullptr;
      return;
    }
    if (FT_New_Memory_Face(library_, font.data(), static_cast<FT_Long>(font.size()), 0, &face_) != 0) {
      face_ = nullptr;
      return;
    }
    if (face_->num_fixed_sizes == 0 || FT_Select_Size(face_, 0) != 0) {
      FT_Done_Face(face_);
      face_ = nullptr;
    }
  }
  ~ColourFont() {
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
  }
  ColourFont(const ColourFont&) = delete;
  ColourFont& operator=(const ColourFont&) = delete;

  FT_Face face() const { return face_; }

  // The size of the picture of `cp` without decoding it; zero when the
  // font has no colour picture for it.
  std::pair<int, int> picture_size(char32_t cp) const {
    const FT_UInt index = face_ ? FT_Get_Char_Index(face_, static_cast<FT_ULong>(cp)) : 0;
    if (index == 0 || FT_Load_Glyph(face_, index, FT_LOAD_COLOR | FT_LOAD_BITMAP_METRICS_ONLY) != 0) return {0, 0};
    const FT_GlyphSlot slot = face_->glyph;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP) return {0, 0};
    return {static_cast<int>(slot->bitmap.width), static_cast<int>(slot->bitmap.rows)};
  }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

// Premultiplied RGBA, four bytes a pixel.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

std::optional<Picture> decode(const ColourFont& font, char32_t cp) {
  FT_Face face = font.face();
  const FT_UInt index = face ? FT_Get_Char_Index(face, static_cast<FT_ULong>(cp)) : 0;
  if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_COLOR) != 0) return std::nullopt;
  const FT_Bitmap& bitmap = face->glyph->bitmap;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_BGRA || bitmap.width == 0 || bitmap.rows == 0) return std::nullopt;
  Picture picture;
  picture.width = static_cast<int>(bitmap.width);
  picture.height = static_cast<int>(bitmap.rows);
  picture.rgba.resize(static_cast<std::size_t>(picture.width) * picture.height * 4);
  for (int y = 0; y < picture.height; ++y) {
    const std::uint8_t* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
    std::uint8_t* out = &picture.rgba[static_cast<std::size_t>(y) * picture.width * 4];
    for (int x = 0; x < picture.width; ++x) {
      out[x * 4 + 0] = row[x * 4 + 2];
      out[x * 4 + 1] = row[x * 4 + 1];
      out[x * 4 + 2] = row[x * 4 + 0];
      out[x * 4 + 3] = row[x * 4 + 3];
    }
  }
  return picture;
}

// `from` scaled down to width x height, each pixel the mean of the source
// pixels it covers (premultiplied values, so edges keep their colour): one
// horizontal pass, then one vertical.
Picture shrink(const Picture& from, int width, int height) {
  const auto span_of = [](int i, int source, int target) {
    const int begin = static_cast<int>(static_cast<long long>(i) * source / target);
    const int end = std::max(begin + 1, static_cast<int>(static_cast<long long>(i + 1) * source / target));
    return std::pair{begin, std::min(end, source)};
  };
  std::vector<std::uint32_t> rows(static_cast<std::size_t>(width) * from.height * 4);
  std::vector<int> column_count(static_cast<std::size_t>(width));
  for (int x = 0; x < width; ++x) {
    const auto [x0, x1] = span_of(x, from.width, width);
    column_count[static_cast<std::size_t>(x)] = x1 - x0;
    for (int y = 0; y < from.height; ++y) {
      const std::uint8_t* in = &from.rgba[(static_cast<std::size_t>(y) * from.width + x0) * 4];
      std::uint32_t* sum = &rows[(static_cast<std::size_t>(y) * width + x) * 4];
      for (int k = 0; k < (x1 - x0) * 4; k += 4) {
        sum[0] += in[k];
        sum[1] += in[k + 1];
        sum[2] += in[k + 2];
        sum[3] += in[k + 3];
      }
    }
  }
  Picture to;
  to.width = width;
  to.height = height;
  to.rgba.resize(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    const auto [y0, y1] = span_of(y, from.height, height);
    for (int x = 0; x < width; ++x) {
      std::uint32_t sum[4] = {0, 0, 0, 0};
      for (int sy = y0; sy < y1; ++sy) {
        const std::uint32_t* in = &rows[(static_cast<std::size_t>(sy) * width + x) * 4];
        for (int c = 0; c < 4; ++c) sum[c] += in[c];
      }
      const std::uint32_t count = static_cast<std::uint32_t>((y1 - y0) * column_count[static_cast<std::size_t>(x)]);
      std::uint8_t* out = &to.rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      for (int c = 0; c < 4; ++c) out[c] = static_cast<std::uint8_t>((sum[c] + count / 2) / count);
    }
  }
  return to;
}

// The cells of one emoji, one per cell height, in the atlas's pixel form:
// straight (not premultiplied) alpha, as the toolkit blends.
struct EmojiCells {
  char32_t code_point = 0;
  // A character kept in its text form, whose colour form is drawn only
  // where the emoji selector follows it (FontLibrary::draw_selected_emoji).
  bool text_twin = false;
  std::vector<int> widths;  // per height
  std::vector<std::vector<ImU32>> pixels;
};

void rasterise(const ColourFont& font, const std::vector<int>& heights, EmojiCells& emoji) {
  std::optional<Picture> picture = decode(font, emoji.code_point);
  if (!picture) return;
  // Halved first where the largest cell is at most half as tall: every
  // cell is then made from a quarter of the pixels.
  if (picture->height >= 2 * heights.back())
    picture = shrink(*picture, std::max(1, picture->width / 2), picture->height / 2);
  emoji.pixels.resize(heights.size());
  for (std::size_t h = 0; h < heights.size(); ++h) {
    const Picture cell = shrink(*picture, emoji.widths[h], heights[h]);
    std::vector<ImU32>& out = emoji.pixels[h];
    out.resize(static_cast<std::size_t>(cell.width) * cell.height);
    for (std::size_t i = 0; i < out.size(); ++i) {
      const std::uint8_t* p = &cell.rgba[i * 4];
      const std::uint32_t alpha = p[3];
      std::uint32_t colour[3] = {0, 0, 0};
      if (alpha > 0)
        for (int c = 0; c < 3; ++c) colour[c] = std::min<std::uint32_t>(255, (p[c] * 255u + alpha / 2) / alpha);
      out[i] = IM_COL32(colour[0], colour[1], colour[2], alpha);
    }
  }
}

// The emoji of the colour font to draw: those of the interface's texts, or
// every one it has. Their cell sizes come from the pictures' sizes, read
// without decoding them.
std::vector<EmojiCells> colour_emoji_to_draw(const ColourFont& font, GlyphSet set, const std::vector<int>& heights) {
  std::vector<std::pair<char32_t, bool>> code_points;  // and whether a text twin
  if (FT_Face face = font.face()) {
    if (set == GlyphSet::kEverything) {
      FT_UInt index = 0;
      for (FT_ULong cp = FT_Get_First_Char(face, &index); index != 0; cp = FT_Get_Next_Char(face, cp, &index)) {
        const auto c = static_cast<char32_t>(cp);
        if (drawn_in_colour(c)) code_points.emplace_back(c, false);
        else if (kept_as_text(c)) code_points.emplace_back(c, true);
      }
    } else {
      for (ImWchar cp : kInterfaceCodePoints)
        if (drawn_in_colour(cp)) code_points.emplace_back(cp, false);
    }
  }
  std::vector<EmojiCells> emoji;
  emoji.reserve(code_points.size());
  for (const auto& [cp, twin] : code_points) {
    const auto [width, height] = font.picture_size(cp);
    if (width <= 0 || height <= 0) continue;
    EmojiCells cells;
    cells.code_point = cp;
    cells.text_twin = twin;
    for (int h : heights)
      cells.widths.push_back(std::max(1, static_cast<int>(std::lround(static_cast<double>(h) * width / height))));
    emoji.push_back(std::move(cells));
  }
  return emoji;
}

// Rasterises `emoji` on a few threads of its own, each with its own face.
// An emoji left without pixels (out of memory) is drawn as a missing glyph.
class EmojiRasteriser {
 public:
  EmojiRasteriser(std::span<const std::uint8_t> font, const std::vector<int>& heights, std::vector<EmojiCells>& emoji)
      : font_(font), heights_(heights), emoji_(emoji) {
    const unsigned hardware = std::max(2u, std::thread::hardware_concurrency());
    const std::size_t threads = std::clamp<std::size_t>(emoji.size() / 64, 1, std::min(8u, hardware / 2));
    for (std::size_t t = 0; t < threads; ++t) {
      try {
        threads_.emplace_back([this] { work(); });
      } catch (const std::system_error&) {
        break;  // no thread: wait() does the work
      }
    }
  }
  ~EmojiRasteriser() { wait(); }
  EmojiRasteriser(const EmojiRasteriser&) = delete;
  EmojiRasteriser& operator=(const EmojiRasteriser&) = delete;

  void wait() {
    if (threads_.empty()) work();
    for (auto& thread : threads_)
      if (thread.joinable()) thread.join();
  }

 private:
  void work() {
    const ColourFont face(font_);
    for (std::size_t i = next_++; i < emoji_.size(); i = next_++) {
      try {
        rasterise(face, heights_, emoji_[i]);
      } catch (const std::bad_alloc&) {
        emoji_[i].pixels.clear();
      }
    }
  }

  std::span<const std::uint8_t> font_;
  const std::vector<int>& heights_;
  std::vector<EmojiCells>& emoji_;
  std::atomic<std::size_t> next_{0};
  std::vector<std::thread> threads_;
};

// The glyph ranges of the text fonts and of the symbol fonts behind them:
// the colour emoji are left to their cells, the invisible characters to
// their empty glyphs (the symbol font's selector glyph would take a cell's
// width, a gap after each emoji).
std::vector<ImWchar> ranges_without(const ImWchar* base, const std::vector<EmojiCells>& emoji) {
  ImFontGlyphRangesBuilder builder;
  if (base) builder.AddRanges(base);
  for (ImWchar cp : kInterfaceCodePoints) builder.AddChar(cp);
  const auto drop = [&](ImWchar cp) {
    if (builder.GetBit(cp)) builder.UsedChars[static_cast<int>(cp >> 5)] &= ~(ImU32{1} << (cp & 31));
  };
  for (const EmojiCells& cells : emoji)
    if (!cells.text_twin) drop(static_cast<ImWchar>(cells.code_point));
  for (ImWchar cp : kInvisible) drop(cp);
  ImVector<ImWchar> built;
  builder.BuildRanges(&built);
  return std::vector<ImWchar>(built.begin(), built.end());
}

ImFont* add_font(ImFontAtlas& atlas, std::span<const std::uint8_t> text_font, float size, const char* name,
                 const ImWchar* text_ranges, const ImWchar* symbol_ranges) {
  const auto& assets = embedded_assets();
  ImFontConfig config;
  // The bytes live in the binary: an atlas that does not own them copies
  // each font at each size (some 70 MB), so it is told it owns them and
  // is told otherwise once built (see build).
  config.FontDataOwnedByAtlas = true;
  config.OversampleH = 1;
  config.OversampleV = 1;
  config.PixelSnapH = true;
  std::snprintf(config.Name, sizeof(config.Name), "%s %.0f", name, size);
  ImFont* font = atlas.AddFontFromMemoryTTF(const_cast<std::uint8_t*>(text_font.data()),
                                            static_cast<int>(text_font.size()), size, &config, text_ranges);
  ImFontConfig symbols;
  symbols.FontDataOwnedByAtlas = true;
  symbols.MergeMode = true;
  symbols.OversampleH = 1;
  symbols.OversampleV = 1;
  // The symbol font draws small beside Noto Sans: a little larger, lowered
  // onto the text's baseline, each symbol in a cell at least as wide as tall.
  const float symbol_size = std::round(size * 1.15f);
  symbols.GlyphMinAdvanceX = symbol_size;
  symbols.GlyphOffset = ImVec2(0.0f, std::round(size * 0.08f));
  atlas.AddFontFromMemoryTTF(const_cast<std::uint8_t*>(assets.font_symbols.data()),
                             static_cast<int>(assets.font_symbols.size()), symbol_size, &symbols, symbol_ranges);
  ImFontConfig last_resort = symbols;
  atlas.AddFontFromMemoryTTF(const_cast<std::uint8_t*>(assets.font_last_resort.data()),
                             static_cast<int>(assets.font_last_resort.size()), symbol_size, &last_resort,
                             symbol_ranges);
  return font;
}

// The emoji cell height for a font of `size` points: the text's line box,
// which the colour font's pictures fill with their own margin; never taller,
// so a widget that clips at its text's height cuts no emoji.
int emoji_height(float size) { return static_cast<int>(std::round(size)); }

// The emoji selector draws one empty texel, `selector_uv`, with no advance:
// nothing shows, but the drawn vertices tell where it follows a symbol.
void add_invisible_glyphs(ImFont& font, const ImVec4& selector_uv) {
  for (ImWchar cp : kInvisible) {
    if (cp == 0xFE0F)
      font.AddGlyph(nullptr, cp, 0, 0, 1, 1, selector_uv.x, selector_uv.y, selector_uv.z, selector_uv.w, 0.0f);
    else
      font.AddGlyph(nullptr, cp, 0, 0, 0, 0, 0, 0, 0, 0, 0.0f);
  }
}

// Enters the glyphs from `first` on, added to `font` after the atlas was
// built, into its lookup tables. The toolkit's rebuild of them would make
// fresh tables as long as the highest code point (an emoji's) for each
// font once more.
void enter_added_glyphs(ImFont& font, int first) {
  int highest = font.IndexLookup.Size - 1;
  for (int i = first; i < font.Glyphs.Size; ++i)
    highest = std::max(highest, static_cast<int>(font.Glyphs[i].Codepoint));
  const int old_size = font.IndexLookup.Size;
  font.GrowIndex(highest + 1);
  for (int cp = old_size; cp <= highest; ++cp) font.IndexAdvanceX[cp] = font.FallbackAdvanceX;
  for (int i = first; i < font.Glyphs.Size; ++i) {
    const int cp = static_cast<int>(font.Glyphs[i].Codepoint);
    font.IndexAdvanceX[cp] = font.Glyphs[i].AdvanceX;
    font.IndexLookup[cp] = static_cast<ImWchar>(i);
    const int page = cp / 4096;
    font.Used4kPagesMap[page >> 3] |= static_cast<ImU8>(1 << (page & 7));
  }
  // The glyphs may have moved.
  font.FallbackGlyph = font.FindGlyphNoFallback(font.FallbackChar);
  font.DirtyLookupTables = false;
}

}  // namespace

bool is_invisible_code_point(ImWchar code_point) { return invisible(code_point); }

void FontLibrary::build(ImFontAtlas& atlas, GlyphSet set) {
  const auto& assets = embedded_assets();
  regular_.clear();
  bold_.clear();

  // One cell per emoji and height, shared by the regular and bold fonts of
  // that height: the colour pictures have no weight.
  std::vector<int> heights;
  for (float size : kRegularSizes) heights.push_back(emoji_height(size));
  for (float size : kBoldSizes) heights.push_back(emoji_height(size));
  std::sort(heights.begin(), heights.end());
  heights.erase(std::unique(heights.begin(), heights.end()), heights.end());
  std::vector<EmojiCells> emoji;
  {
    const ColourFont font(assets.font_emoji);
    emoji = colour_emoji_to_draw(font, set, heights);
  }
  // Decoded and scaled beside the toolkit's build of the text fonts.
  EmojiRasteriser rasteriser(assets.font_emoji, heights, emoji);

  // The atlas frees the font bytes it owns: once built, it owns none.
  struct Disown {
    ImFontAtlas& atlas;
    ~Disown() {
      for (ImFontConfig& config : atlas.ConfigData) config.FontDataOwnedByAtlas = false;
    }
  } disown{atlas};
  text_ranges_ = ranges_without(set == GlyphSet::kEverything ? kTextRanges : kFirstFrameTextRanges, emoji);
  symbol_ranges_ = ranges_without(nullptr, emoji);
  const auto add = [&](std::span<const std::uint8_t> file, float size, const char* name) {
    return add_font(atlas, file, size, name, text_ranges_.data(), symbol_ranges_.data());
  };
  // The body font first: it becomes the default font of the toolkit.
  regular_.push_back({kBodyTextSize, add(assets.font_regular, kBodyTextSize, kUniversalFontKey.data())});
  for (float size : kRegularSizes) {
    if (size == kBodyTextSize) continue;
    regular_.push_back({size, add(assets.font_regular, size, kUniversalFontKey.data())});
  }
  for (float size : kBoldSizes) bold_.push_back({size, add(assets.font_bold, size, "Noto Sans Bold")});

  // An empty texel: the emoji selector's glyph draws it, a mark in the
  // drawn vertices for draw_selected_emoji.
  const int selector_rect = atlas.AddCustomRectRegular(1, 1);
  std::vector<int> rects;  // per emoji, per height
  rects.reserve(emoji.size() * heights.size());
  long long emoji_area = 0;
  for (const EmojiCells& cells : emoji) {
    for (std::size_t h = 0; h < heights.size(); ++h) {
      rects.push_back(atlas.AddCustomRectRegular(cells.widths[h], heights[h]));
      emoji_area += static_cast<long long>(cells.widths[h] + 1) * (heights[h] + 1);
    }
  }
  // The toolkit picks the width from the text glyphs alone; a wider texture
  // keeps every emoji within a square the OpenGL 3 drivers take.
  if (emoji_area > 2'000'000) atlas.TexDesiredWidth = 4096;
  else if (emoji_area > 500'000) atlas.TexDesiredWidth = 2048;
  atlas.Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
  atlas.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
  atlas.FontBuilderFlags = ImGuiFreeTypeBuilderFlags_LightHinting;
  atlas.Build();
  rasteriser.wait();

  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
  auto* texels = reinterpret_cast<ImU32*>(pixels);
  std::vector<ImVec4> uv(rects.size());  // u0, v0, u1, v1 of each placed cell
  for (std::size_t e = 0; e < emoji.size(); ++e) {
    if (emoji[e].pixels.empty()) continue;  // not decoded: drawn as a missing glyph
    for (std::size_t h = 0; h < heights.size(); ++h) {
      const std::size_t i = e * heights.size() + h;
      const ImFontAtlasCustomRect* rect = atlas.GetCustomRectByIndex(rects[i]);
      if (!rect->IsPacked()) continue;
      const std::vector<ImU32>& cell = emoji[e].pixels[h];
      for (int y = 0; y < rect->Height; ++y)
        std::copy_n(&cell[static_cast<std::size_t>(y) * rect->Width], rect->Width,
                    &texels[static_cast<std::size_t>(rect->Y + y) * width + rect->X]);
      ImVec2 uv0, uv1;
      atlas.CalcCustomRectUV(rect, &uv0, &uv1);
      uv[i] = ImVec4(uv0.x, uv0.y, uv1.x, uv1.y);
    }
  }
  ImVec4 selector_uv;
  {
    ImVec2 uv0, uv1;
    atlas.CalcCustomRectUV(atlas.GetCustomRectByIndex(selector_rect), &uv0, &uv1);
    selector_uv = ImVec4(uv0.x, uv0.y, uv1.x, uv1.y);
  }
  selector_uv_ = ImVec2(selector_uv.x, selector_uv.y);
  twins_.clear();
  const auto add_emoji_glyphs = [&](const Sized& sized) {
    const auto h = static_cast<std::size_t>(
        std::find(heights.begin(), heights.end(), emoji_height(sized.size)) - heights.begin());
    const float side = std::round(sized.size * 0.08f);
    for (std::size_t e = 0; e < emoji.size(); ++e) {
      const ImVec4& at = uv[e * heights.size() + h];
      if (at.z == 0.0f) continue;
      const auto w = static_cast<float>(emoji[e].widths[h]);
      const auto cp = static_cast<ImWchar>(emoji[e].code_point);
      // A symbol kept as text that the text fonts lack is drawn in colour.
      const ImFontGlyph* text = emoji[e].text_twin ? sized.font->FindGlyphNoFallback(cp) : nullptr;
      if (text != nullptr) {
        // Centred on the text form's advance, so the line's layout stays.
        const float left = std::round((text->AdvanceX - w) / 2);
        if (text->Visible)
          twins_.emplace(std::pair{text->U0, text->V0},
                         TextTwin{text->X0, text->Y0, text->X1, text->AdvanceX,
                                  ImVec4(left, 0.0f, left + w, static_cast<float>(heights[h])), at});
        continue;
      }
      sized.font->AddGlyph(nullptr, cp, side, 0.0f, side + w, static_cast<float>(heights[h]), at.x, at.y, at.z,
                           at.w, w + 2 * side);
      // Drawn in their own colours, never tinted by the text colour.
      sized.font->Glyphs.back().Colored = 1;
    }
  };
  for (const std::vector<Sized>* fonts : {&regular_, &bold_}) {
    for (const Sized& sized : *fonts) {
      const int first = sized.font->Glyphs.Size;
      sized.font->Glyphs.reserve(first + static_cast<int>(emoji.size() + std::size(kInvisible)));
      add_emoji_glyphs(sized);
      add_invisible_glyphs(*sized.font, selector_uv);
      enter_added_glyphs(*sized.font, first);
    }
  }
}

void FontLibrary::draw_selected_emoji(ImDrawData& data) const {
  if (twins_.empty()) return;
  for (int n = 0; n < data.CmdListsCount; ++n) {
    ImVector<ImDrawVert>& vertices = data.CmdLists[n]->VtxBuffer;
    // A glyph is four vertices, its top left corner first.
    for (int i = 4; i + 3 < vertices.Size; ++i) {
      const ImDrawVert* mark = &vertices[i];
      if (mark->uv.x != selector_uv_.x || mark->uv.y != selector_uv_.y) continue;
      ImDrawVert* quad = &vertices[i - 4];
      const auto twin = twins_.find(std::pair{quad[0].uv.x, quad[0].uv.y});
      if (twin == twins_.end()) continue;
      const TextTwin& t = twin->second;
      const float scale = (quad[2].pos.x - quad[0].pos.x) / (t.text_x1 - t.text_x0);
      const float pen = quad[0].pos.x - t.text_x0 * scale;
      // The selector right after the symbol, not after a space or another
      // character between them.
      if (!(scale > 0.0f) || std::fabs(pen + t.text_advance * scale - mark->pos.x) > 0.5f) continue;
      const float top = quad[0].pos.y - t.text_y0 * scale;
      const ImVec2 corner[4] = {{t.cell.x, t.cell.y}, {t.cell.z, t.cell.y}, {t.cell.z, t.cell.w}, {t.cell.x, t.cell.w}};
      const ImVec2 uv[4] = {{t.uv.x, t.uv.y}, {t.uv.z, t.uv.y}, {t.uv.z, t.uv.w}, {t.uv.x, t.uv.w}};
      for (int k = 0; k < 4; ++k) {
        quad[k].pos = ImVec2(pen + corner[k].x * scale, top + corner[k].y * scale);
        quad[k].uv = uv[k];
        quad[k].col |= ~IM_COL32_A_MASK;  // its own colours, with the text's opacity
      }
    }
  }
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
