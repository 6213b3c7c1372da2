// Start-up of the program: the window settings, the application object the
// shell drives, and the run of the window.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/gui/app_hooks.h"
#include "app/gui/desktop_shell.h"
#include "app/state/wallet_app.h"
#include "app/tasks/runtime_tasks.h"
#include "wallet/runtime/task_runtime.h"

namespace orbanite::app {

inline constexpr std::string_view kWindowTitle = "Orbanite Wallet";
inline constexpr std::string_view kApplicationId = "orbanite";

// Title, application id, 400 x 800 at start, at least 320 x 480, and the
// decoded icon; empty when the embedded icon does not decode.
std::optional<gui::WindowSettings> window_settings();

// The application object: the state, and the launcher its tasks go through.
class DesktopApp final : public gui::AppHooks {
 public:
  DesktopApp(std::unique_ptr<TaskLauncher> launcher, Screen first_screen, std::vector<std::string> wallets = {});

  void frame_update(const GuiContext& gui, gui::PlatformFrame& frame) override;
  std::array<float, 4> background_color(const ImGuiStyle& visuals) const override;

  WalletApp& state() { return app_; }

 private:
  std::unique_ptr<TaskLauncher> launcher_;
  WalletApp app_;
};

// Tidies the wallet folder, lists the wallets (migrating the older files
// first) and builds the state:
// the picker when a wallet exists, else "Principal" made current and the
// welcome screen. The fonts were registered by the shell.
std::unique_ptr<DesktopApp> create_app(gui::CreationContext& context, std::unique_ptr<TaskLauncher> launcher);

// Opens the window and runs it until it closes: empty on a normal close,
// else the platform's error.
std::optional<std::string> run_desktop_app(TaskRuntime& runtime, const gui::ShellLimits& limits = {});

}  // namespace orbanite::app
