// What the last headless frame painted, read back from its draw commands:
// each glyph is a quad whose corners carry that glyph's place in the font
// atlas, and its vertices carry the colour it was drawn in. Spaces paint
// nothing and are left out.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "imgui.h"
#include "imgui_internal.h"

namespace orbanite::app::testing {

struct PaintedGlyph {
  std::string utf8;
  ImU32 color = 0;
  bool whole = false;  // inside its clip rectangle, so not cut by it
};

struct PaintedList {
  std::string_view window;  // the window (or child) that owns the list
  std::vector<PaintedGlyph> glyphs;
};

// The glyphs of the last frame, one list per draw list (per window), in
// drawing order.
inline std::vector<PaintedList> painted_glyphs() {
  using Uv = std::tuple<float, float, float, float>;
  std::map<Uv, unsigned> atlas;
  for (const ImFont* font : ImGui::GetIO().Fonts->Fonts) {
    for (const ImFontGlyph& glyph : font->Glyphs) {
      if (glyph.Visible) atlas.emplace(Uv{glyph.U0, glyph.V0, glyph.U1, glyph.V1}, glyph.Codepoint);
    }
  }
  std::vector<PaintedList> lists;
  const ImDrawData* data = ImGui::GetDrawData();
  if (!data) return lists;
  for (int list = 0; list < data->CmdListsCount; ++list) {
    const ImDrawList& draw = *data->CmdLists[list];
    PaintedList& painted = lists.emplace_back();
    if (draw._OwnerName) painted.window = draw._OwnerName;
    for (const ImDrawCmd& cmd : draw.CmdBuffer) {
      if (cmd.UserCallback) continue;
      const ImRect clip(cmd.ClipRect.x - 0.5f, cmd.ClipRect.y - 0.5f, cmd.ClipRect.z + 0.5f, cmd.ClipRect.w + 0.5f);
      const unsigned end = cmd.IdxOffset + cmd.ElemCount;
      for (unsigned i = cmd.IdxOffset; i + 3 <= end;) {
        const ImDrawIdx* idx = &draw.IdxBuffer[static_cast<int>(i)];
        const bool quad = i + 6 <= end && idx[1] == idx[0] + 1 && idx[2] == idx[0] + 2 && idx[3] == idx[0] &&
                          idx[4] == idx[0] + 2 && idx[5] == idx[0] + 3;
        if (!quad) {
          i += 3;
          continue;
        }
        i += 6;
        const ImDrawVert* v = &draw.VtxBuffer[static_cast<int>(cmd.VtxOffset + idx[0])];
        const auto found = atlas.find(Uv{v[0].uv.x, v[0].uv.y, v[2].uv.x, v[2].uv.y});
        if (found == atlas.end() || v[1].uv.x != v[2].uv.x || v[3].uv.y != v[2].uv.y) continue;
        PaintedGlyph& glyph = painted.glyphs.emplace_back();
        char utf8[5];
        glyph.utf8 = ImTextCharToUtf8(utf8, found->second);
        glyph.color = v[0].col;
        glyph.whole = clip.Contains(v[0].pos) && clip.Contains(v[2].pos);
      }
    }
  }
  return lists;
}

// The characters the last frame painted; one line per window.
inline std::string painted_text() {
  std::string painted;
  for (const PaintedList& list : painted_glyphs()) {
    for (const PaintedGlyph& glyph : list.glyphs) painted += glyph.utf8;
    painted += '\n';
  }
  return painted;
}

// The text the last frame shows: only glyphs drawn whole inside their clip
// rectangle count, so a clipped label loses letters. Only the window named
// `window` (and its children) when one is named.
inline std::string drawn_text(std::string_view window = {}) {
  std::string shown;
  for (const PaintedList& list : painted_glyphs()) {
    if (!window.empty() && !list.window.starts_with(window)) continue;
    for (const PaintedGlyph& glyph : list.glyphs) {
      if (glyph.whole) shown += glyph.utf8;
    }
  }
  return shown;
}

// The colour of the last glyph of `text` (spaces aside) where the last frame
// painted it whole; none when it did not.
inline std::optional<ImU32> painted_color(std::string_view text) {
  std::string wanted;
  for (char c : text) {
    if (c != ' ') wanted += c;
  }
  for (const PaintedList& list : painted_glyphs()) {
    std::string run;
    std::vector<std::size_t> ends;  // the end of each glyph in `run`
    for (const PaintedGlyph& glyph : list.glyphs) {
      run += glyph.utf8;
      ends.push_back(run.size());
    }
    const std::size_t at = run.find(wanted);
    if (at == std::string::npos) continue;
    for (std::size_t i = 0; i < ends.size(); ++i) {
      if (ends[i] == at + wanted.size()) return list.glyphs[i].color;
    }
  }
  return std::nullopt;
}

// Whether `painted` holds `text` (its spaces aside).
inline bool shows(const std::string& painted, std::string_view text) {
  std::string glyphs;
  for (char c : text) {
    if (c != ' ') glyphs += c;
  }
  return painted.find(glyphs) != std::string::npos;
}

}  // namespace orbanite::app::testing
