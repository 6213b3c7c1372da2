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
#include "painted_text.h"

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

}  // namespace orbanite::app::testing
