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
