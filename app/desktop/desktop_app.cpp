/*
 * Prepares the window settings and the application object, then hands control to the shell's loop,
 * which calls back into DesktopApp for each frame. The shell invokes the creator passed by
 * run_desktop_app, and the wallets found on disk decide the first screen. Frames work on one
 * WalletApp, whose task pointer refers to the launcher held beside it.
 */
#include "app/desktop/desktop_app.h"

#include "app/desktop/frame_update.h"
#include "app/gui/embedded_assets.h"
#include "app/gui/png_image.h"
#include "app/gui/theme.h"
#include "wallet/files/active_wallet.h"
#include "wallet/files/wallet_list.h"
#include "wallet/files/wallet_name.h"

namespace orbanite::app {

namespace {

gui::WindowSettings settings_without_icon() {
  gui::WindowSettings settings;
  settings.title = kWindowTitle;
  settings.application_id = kApplicationId;
  settings.width = 400;
  settings.height = 800;
  settings.min_width = 320;
  settings.min_height = 480;
  return settings;
}

}  // namespace

std::optional<gui::WindowSettings> window_settings() {
  auto icon = gui::decode_png(gui::embedded_assets().icon_png);
  if (!icon) return std::nullopt;
  gui::WindowSettings settings = settings_without_icon();
  settings.icon = std::move(*icon);
  return settings;
}

DesktopApp::DesktopApp(std::unique_ptr<TaskLauncher> launcher, Screen first_screen, std::vector<std::string> wallets)
    : launcher_(std::move(launcher)) {
  // Borrowed pointer: launcher_ is declared before app_, so it is destroyed after the state that
  // refers to it.
  app_.tasks = launcher_.get();
  app_.screen = first_screen;
  app_.wallet_names = std::move(wallets);
}

void DesktopApp::frame_update(const GuiContext& gui, gui::PlatformFrame& frame) {
  // The qualifier is needed: inside the class, the plain name finds this member instead of the
  // free function.
  app::frame_update(app_, gui, frame);
}

std::array<float, 4> DesktopApp::background_color(const ImGuiStyle&) const {
  const ImVec4 color = gui::clear_color();
  return {color.x, color.y, color.z, color.w};
}

std::unique_ptr<DesktopApp> create_app(gui::CreationContext&, std::unique_ptr<TaskLauncher> launcher) {
  tidy_wallet_folder();
  std::vector<std::string> wallets = list_wallets();
  const bool no_wallet = wallets.empty();
  // The result is dropped, so the welcome screen opens even if this call fails.
  if (no_wallet) (void)set_active_wallet(kDefaultWalletName);
  return std::make_unique<DesktopApp>(std::move(launcher), no_wallet ? Screen::Welcome : Screen::VaultPicker,
                                      std::move(wallets));
}

std::optional<std::string> run_desktop_app(TaskRuntime& runtime, const gui::ShellLimits& limits) {
  // The shell decodes and sets the icon once the first frame is shown: its
  // 1024 x 1024 pixels would hold that frame back.
  gui::WindowSettings settings = settings_without_icon();
  // The shell uses this PNG only while settings.icon has no pixels, so that field stays empty
  // here.
  settings.icon_png = gui::embedded_assets().icon_png;
  return gui::run_native(
      settings,
      [&runtime](gui::CreationContext& context) -> std::unique_ptr<gui::AppHooks> {
        // Runs after the window and OpenGL context exist; if either fails, run_native returns its
        // error first and create_app never touches the wallet folder.
        return create_app(context, std::make_unique<RuntimeTaskLauncher>(runtime));
      },
      limits);
}

}  // namespace orbanite::app
