// What the desktop shell calls on the application object, and what it hands
// to each frame.
#pragma once

#include <array>
#include <chrono>
#include <functional>

#include "imgui.h"
#include "wallet/runtime/gui_context.h"

namespace orbanite::gui {

class FontLibrary;
class RepaintScheduler;
class TextureCache;

// A picture uploaded to the painter (or a stand-in without one).
struct Texture {
  ImTextureID id = nullptr;
  float width = 0;
  float height = 0;
};

// The shell's part of one frame.
struct PlatformFrame {
  RepaintScheduler* repaint = nullptr;
  std::chrono::steady_clock::time_point now{};
  const FontLibrary* fonts = nullptr;
  Texture background;
  // Pictures the screens make (QR codes); none without a painter.
  TextureCache* textures = nullptr;

  // Asks for the next frame `delay` from now at the latest.
  void request_repaint_after(std::chrono::steady_clock::duration delay) const;
};

// Storage of the platform for persisted state (none is kept).
struct PlatformStorage {};
// Raw input events of one frame, before the toolkit sees them.
struct RawInput {};

class AppHooks {
 public:
  virtual ~AppHooks() = default;
  // Once per frame, between the toolkit's NewFrame and Render.
  virtual void frame_update(const GuiContext& gui, PlatformFrame& frame) = 0;
  virtual void save_state(PlatformStorage& storage) {}
  virtual void exit_hook(void* graphics_context) {}
  virtual std::chrono::seconds autosave_period() const { return std::chrono::seconds(30); }
  // The window's clear colour, premultiplied RGBA in [0, 1].
  virtual std::array<float, 4> background_color(const ImGuiStyle& visuals) const = 0;
  virtual bool keeps_ui_memory() const { return true; }
  virtual void input_hook(const GuiContext& gui, RawInput& input) {}
};

// What the shell gives the creator of the application object.
struct CreationContext {
  GuiContext gui;  // repaint handle, safe to use from any thread
  const FontLibrary* fonts = nullptr;
};

}  // namespace orbanite::gui
