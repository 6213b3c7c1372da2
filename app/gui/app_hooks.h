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

// The seven operations of the application object, in slot order. The shell
// calls three; the other four are kept so that an application (or a platform
// that persists state or filters input) has the whole set to implement.
class AppHooks {
 public:
  virtual ~AppHooks() = default;
  // Once per frame, between the toolkit's NewFrame and Render: called by
  // run_guarded_frame (desktop_shell.cpp).
  virtual void frame_update(const GuiContext& gui, PlatformFrame& frame) = 0;
  // Nothing calls it: the shell persists nothing (the toolkit's ini file is
  // off), so there is no storage to hand over.
  virtual void save_state(PlatformStorage& storage) {}
  // Called by the shell once the loop ends, with the OpenGL context current.
  virtual void exit_hook(void* graphics_context) {}
  // Nothing calls it: with no save_state there is nothing to save on a
  // timer.
  virtual std::chrono::seconds autosave_period() const { return std::chrono::seconds(30); }
  // The window's clear colour, premultiplied RGBA in [0, 1]: read by the
  // shell before each frame is painted.
  virtual std::array<float, 4> background_color(const ImGuiStyle& visuals) const = 0;
  // Nothing calls it: the shell always keeps the toolkit's memory of
  // windows and widgets between frames, which is what true asks for.
  virtual bool keeps_ui_memory() const { return true; }
  // Nothing calls it: the shell hands every event straight to the toolkit
  // and no application filters raw input.
  virtual void input_hook(const GuiContext& gui, RawInput& input) {}
};

// What the shell gives the creator of the application object.
struct CreationContext {
  GuiContext gui;  // repaint handle, safe to use from any thread
  const FontLibrary* fonts = nullptr;
};

}  // namespace orbanite::gui
