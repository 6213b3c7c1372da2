#include "app/desktop/frame_update.h"

#include "app/gui/repaint.h"
#include "app/gui/theme.h"
#include "app/state/message_application.h"
#include "app/state/name_registry_actions.h"
#include "app/state/refresh.h"
#include "app/ui/router.h"
#include "app/ui/widgets.h"

namespace orbanite::app {

void frame_update(WalletApp& app, const GuiContext& gui, gui::PlatformFrame& frame) {
  gui::apply_theme(ImGui::GetStyle(), app.dark_mode);
  const ui::Style style{gui::theme_colors(app.dark_mode), frame.fonts, frame.textures};
  periodic_refresh(app, gui, frame.now);
  frame.request_repaint_after(std::chrono::seconds(1));
  const bool was_open = app.session.wallet_keys.has_value();
  drain_ui_channel(app, gui);
  start_due_domain_check(app, gui, frame.now);
  // A wallet just opened: the toolkit's copy of the password field goes too.
  if (!was_open && app.session.wallet_keys) ui::wipe_toolkit_text_buffers();
  ui::draw_panels(app, style, gui, frame.background);
  // A domain check waits out its delay: the frame that starts it is asked for.
  if (auto wait = domain_check_wait(app, frame.now)) frame.request_repaint_after(*wait);
}

}  // namespace orbanite::app
