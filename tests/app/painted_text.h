// What the last headless frame painted, read back from its vertices: each
// glyph is a quad whose corners carry that glyph's place in the font atlas,
// and its vertices carry the colour it was drawn in. Text the toolkit
// clipped away (below a window's edge, say) is not painted.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "imgui.h"

namespace orbanite::app::testing {

inline void append_utf8(std::string& out, unsigned int cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

struct PaintedGlyph {
  std::string utf8;
  ImU32 color = 0;
};

// The glyphs of the last frame, one list per draw list (per window), in
// drawing order. Spaces paint nothing and are left out.
inline std::vector<std::vector<PaintedGlyph>> painted_glyphs() {
  std::map<std::pair<float, float>, const ImFontGlyph*> glyphs;
  for (ImFont* font : ImGui::GetIO().Fonts->Fonts) {
    for (const ImFontGlyph& glyph : font->Glyphs) {
      if (glyph.Visible) glyphs.emplace(std::make_pair(glyph.U0, glyph.V0), &glyph);
    }
  }
  std::vector<std::vector<PaintedGlyph>> lists;
  const ImDrawData* data = ImGui::GetDrawData();
  for (int list = 0; list < data->CmdListsCount; ++list) {
    std::vector<PaintedGlyph>& painted = lists.emplace_back();
    const ImVector<ImDrawVert>& vertices = data->CmdLists[list]->VtxBuffer;
    for (int i = 0; i + 3 < vertices.Size;) {
      const auto found = glyphs.find(std::make_pair(vertices[i].uv.x, vertices[i].uv.y));
      if (found != glyphs.end() && vertices[i + 2].uv.x == found->second->U1 &&
          vertices[i + 2].uv.y == found->second->V1) {
        PaintedGlyph& glyph = painted.emplace_back();
        append_utf8(glyph.utf8, found->second->Codepoint);
        glyph.color = vertices[i].col;
        i += 4;
      } else {
        ++i;
      }
    }
  }
  return lists;
}

// The characters the last frame painted; one line per window.
inline std::string painted_text() {
  std::string painted;
  for (const auto& list : painted_glyphs()) {
    for (const PaintedGlyph& glyph : list) painted += glyph.utf8;
    painted += '\n';
  }
  return painted;
}

// The colour of the last glyph of `text` (spaces aside) where the last frame
// painted it whole; none when it did not.
inline std::optional<ImU32> painted_color(std::string_view text) {
  std::string wanted;
  for (char c : text) {
    if (c != ' ') wanted += c;
  }
  for (const auto& list : painted_glyphs()) {
    std::string run;
    std::vector<std::size_t> ends;  // the end of each glyph in `run`
    for (const PaintedGlyph& glyph : list) {
      run += glyph.utf8;
      ends.push_back(run.size());
    }
    const std::size_t at = run.find(wanted);
    if (at == std::string::npos) continue;
    for (std::size_t i = 0; i < ends.size(); ++i) {
      if (ends[i] == at + wanted.size()) return list[i].color;
    }
  }
  return std::nullopt;
}

}  // namespace orbanite::app::testing
