// A toolkit context without a window or painter: the font atlas is built,
// frames run through the application's frame update, and every item id of
// a frame is checked for clashes. A broken toolkit invariant throws
// ToolkitAssertion out of the frame.
#pragma once

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "app/desktop/frame_update.h"
#include "app/gui/fonts.h"
#include "app/gui/repaint.h"
#include "app/gui/texture_cache.h"
#include "app/gui/toolkit_build/toolkit_hooks.h"
#include "imgui.h"
#include "imgui_internal.h"

namespace orbanite::app::testing {

inline void ignore_toolkit_log(void*, const char*, ...) {}

// Records ids that two items of one frame share.
class IdClashChecker final : public gui::ItemObserver {
 public:
  void item_added(ImGuiContext& context, ImGuiID id, const ImRect& bounds) override {
    // A child window registers itself as an item of its parent under the id
    // its owner already used (multi-line fields do this): not a clash.
    for (ImGuiWindow* window : context.Windows) {
      if ((window->Flags & ImGuiWindowFlags_ChildWindow) && window->ChildId == id) return;
    }
    const auto key = std::make_pair(context.CurrentWindow ? context.CurrentWindow->ID : 0u, id);
    if (!seen_.insert(key).second) clashes.push_back(id);
  }
  void new_frame() { seen_.clear(); }
  std::vector<ImGuiID> clashes;

 private:
  std::set<std::pair<ImGuiID, ImGuiID>> seen_;
};

// The text the last rendered frame shows, read back from its glyphs in
// drawing order: a glyph counts only when it is drawn whole and inside its
// clip rectangle, so a clipped label loses letters. Spaces are not glyphs:
// compare with without_spaces(). Only the window named `window` (and its
// children) when one is named.
inline std::string drawn_text(std::string_view window = {}) {
  using Uv = std::tuple<float, float, float, float>;
  std::map<Uv, unsigned> glyphs;
  for (const ImFont* font : ImGui::GetIO().Fonts->Fonts) {
    for (const ImFontGlyph& glyph : font->Glyphs) {
      if (glyph.Visible) glyphs.emplace(Uv{glyph.U0, glyph.V0, glyph.U1, glyph.V1}, glyph.Codepoint);
    }
  }
  std::string shown;
  const ImDrawData* data = ImGui::GetDrawData();
  if (!data) return shown;
  for (int list = 0; list < data->CmdListsCount; ++list) {
    const ImDrawList& draw = *data->CmdLists[list];
    if (!window.empty() && (!draw._OwnerName || !std::string_view(draw._OwnerName).starts_with(window))) continue;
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
        const auto found = glyphs.find(Uv{v[0].uv.x, v[0].uv.y, v[2].uv.x, v[2].uv.y});
        if (found == glyphs.end() || v[1].uv.x != v[2].uv.x || v[3].uv.y != v[2].uv.y) continue;
        if (!clip.Contains(v[0].pos) || !clip.Contains(v[2].pos)) continue;
        char utf8[5];
        shown += ImTextCharToUtf8(utf8, found->second);
      }
    }
  }
  return shown;
}

// `value` without spaces, line breaks and emoji presentation selectors,
// which draw no glyph.
inline std::string without_spaces(std::string_view value) {
  std::string kept;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == ' ' || value[i] == '\n') continue;
    if (value.substr(i, 3) == "\xEF\xB8\x8F") {
      i += 2;
      continue;
    }
    kept += value[i];
  }
  return kept;
}

class HeadlessGui {
 public:
  HeadlessGui() {
    context_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    fonts.build(*io.Fonts);
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsAlpha8(&pixels, &width, &height);
    gui::set_item_observer(*context_, &checker);
  }
  ~HeadlessGui() {
    gui::set_item_observer(*context_, nullptr);
    ImGui::DestroyContext(context_);
  }
  HeadlessGui(const HeadlessGui&) = delete;
  HeadlessGui& operator=(const HeadlessGui&) = delete;

  // One frame of `app` at the given display size; exceptions propagate.
  void frame(WalletApp& app, float width, float height = 800) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(width, height);
    io.DeltaTime = 1.0f / 60.0f;
    checker.new_frame();
    ImGui::NewFrame();
    gui::PlatformFrame platform{&repaint, now, &fonts, {}, textures};
    try {
      frame_update(app, gui_handle, platform);
    } catch (...) {
      ImGui::ErrorCheckEndFrameRecover(ignore_toolkit_log, nullptr);
      ImGui::Render();
      throw;
    }
    ImGui::Render();
    if (textures) textures->end_frame();
    now += std::chrono::milliseconds(16);
  }

  // A left click at (x, y): pressed on one frame, released on the next.
  void click(WalletApp& app, float width, float x, float y) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(x, y);
    frame(app, width);  // hover first, as a real pointer would
    io.MouseDown[0] = true;
    frame(app, width);
    io.MouseDown[0] = false;
    frame(app, width);
  }

  gui::FontLibrary fonts;
  gui::RepaintScheduler repaint;
  gui::TextureCache* textures = nullptr;  // set to draw the screens' pictures
  IdClashChecker checker;
  GuiContext gui_handle;
  std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();

 private:
  ImGuiContext* context_ = nullptr;
};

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

// The characters the last frame painted, read back from its vertices: each
// glyph is a quad whose corners carry that glyph's place in the font atlas.
// Spaces paint nothing and are left out; one line per window.
inline std::string painted_text() {
  std::map<std::pair<float, float>, const ImFontGlyph*> glyphs;
  for (ImFont* font : ImGui::GetIO().Fonts->Fonts) {
    for (const ImFontGlyph& glyph : font->Glyphs) {
      if (glyph.Visible) glyphs.emplace(std::make_pair(glyph.U0, glyph.V0), &glyph);
    }
  }
  std::string painted;
  const ImDrawData* data = ImGui::GetDrawData();
  for (int list = 0; list < data->CmdListsCount; ++list) {
    const ImVector<ImDrawVert>& vertices = data->CmdLists[list]->VtxBuffer;
    for (int i = 0; i + 3 < vertices.Size;) {
      const auto found = glyphs.find(std::make_pair(vertices[i].uv.x, vertices[i].uv.y));
      if (found != glyphs.end() && vertices[i + 2].uv.x == found->second->U1 &&
          vertices[i + 2].uv.y == found->second->V1) {
        append_utf8(painted, found->second->Codepoint);
        i += 4;
      } else {
        ++i;
      }
    }
    painted += '\n';
  }
  return painted;
}

// Whether the frame painted `text` (its spaces aside).
inline bool shows(const std::string& painted, std::string_view text) {
  std::string glyphs;
  for (char c : text) {
    if (c != ' ') glyphs += c;
  }
  return painted.find(glyphs) != std::string::npos;
}

}  // namespace orbanite::app::testing
