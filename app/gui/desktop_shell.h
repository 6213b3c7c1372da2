// The native shell: an SDL2 window (X11 or Wayland, clipboard through SDL)
// with an OpenGL 3 painter, the toolkit's frame loop around the
// application's hooks, and the event wait that schedules repaints.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "app/gui/app_hooks.h"
#include "app/gui/png_image.h"

namespace orbanite::gui {

struct WindowSettings {
  std::string title;
  std::string application_id;
  int width = 0;  // inner size at start, points
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  RgbaImage icon;
  // Without `icon`: the icon as PNG, decoded on a thread of its own once the
  // first frame is shown, and set then.
  std::span<const std::uint8_t> icon_png;
};

using AppCreator = std::function<std::unique_ptr<AppHooks>(CreationContext& context)>;

// For measurements only: stop after a number of frames, and be told when
// the first frame has been presented.
struct ShellLimits {
  int max_frames = 0;  // 0: until the window closes
  std::function<void()> first_frame_presented;
};

// Opens the window, creates the application and runs the loop until the
// window closes. Empty on a normal close, else the platform's error (no
// display, no OpenGL context).
std::optional<std::string> run_native(const WindowSettings& settings, const AppCreator& create,
                                      const ShellLimits& limits = {});

// One frame of the toolkit around `hooks.frame_update`, with the recovery
// that keeps a throwing frame from ending the program: what the frame threw
// is printed and the toolkit's stacks are unwound. Used by the shell and by
// the headless drawing tests. False when the frame threw.
bool run_guarded_frame(AppHooks& hooks, const GuiContext& gui, PlatformFrame& frame);

}  // namespace orbanite::gui
