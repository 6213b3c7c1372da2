// The status line as the screens draw it: an operation's outcome coloured by
// its success or failure whatever its text says, a text without outcome by
// its screen's own rule, and a line that was just set scrolled into view on
// the smallest window.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/state/entry_actions.h"
#include "headless_gui.h"
#include "painted_text.h"
#include "recording_launcher.h"
#include "tests/support/temp_data_dir.h"

namespace orbanite::app {
namespace {

using testing::HeadlessGui;
using testing::painted_color;
using testing::painted_text;
using testing::RecordingLauncher;
using testing::sample_keys;

enum class Sent { kFailure, kSuccess, kNone };

WalletApp open_wallet_on(RecordingLauncher& launcher, Screen screen) {
  WalletApp app;
  app.tasks = &launcher;
  app.screen = screen;
  app.session.wallet_keys = sample_keys();
  app.coin_price_usd = 0.05;
  return app;
}

// The text arrives as an outcome through the UI channel, or is written by
// the screen itself.
void set_status(WalletApp& app, Sent sent, const std::string& text) {
  switch (sent) {
    case Sent::kFailure: (void)app.ui_sender.send(UiMessage::Failure{text, std::nullopt}); break;
    case Sent::kSuccess: (void)app.ui_sender.send(UiMessage::Success{text, std::nullopt}); break;
    case Sent::kNone: app.status_line = text; break;
  }
}

TEST(StatusLineDrawing, AnOutcomeIsColouredByItsKindAndATextByItsScreen) {
  orbanite::testing::TempDataDir data_dir;
  HeadlessGui gui;
  RecordingLauncher launcher;
  const ImU32 green = IM_COL32(0, 255, 0, 255), red = IM_COL32(255, 0, 0, 255), cyan = IM_COL32(0, 240, 255, 255);
  const struct {
    Screen screen;
    Sent sent;
    std::string text;
    ImU32 color;
  } cases[] = {
      // The dashboard drew every line in green, failures included.
      {Screen::Dashboard, Sent::kFailure, "❌ Rejeté par le Nœud : non", red},
      {Screen::Dashboard, Sent::kSuccess, "✅ Transfert ORBA envoyé ! Nouvel index WOTS : 8", green},
      {Screen::Dashboard, Sent::kNone, "Adresse copiée dans le presse-papier !", green},
      // The bridge screen knew only "✅" as a success mark.
      {Screen::Bridge, Sent::kSuccess, "🎉 Caution verrouillée avec succès ! La L2 'x' est prête à être ancrée.", green},
      {Screen::Bridge, Sent::kFailure, "❌ Fonds insuffisants.", red},
      {Screen::Bridge, Sent::kNone, "Dépôt vers la L2 en cours...", red},
      {Screen::Sequencers, Sent::kFailure, "🎉 une réussite qui n'en est pas une", red},
      // The welcome screen's cyan stays for its own progress texts.
      {Screen::Welcome, Sent::kFailure, "❌ Erreur d'écriture du coffre", red},
      {Screen::Welcome, Sent::kNone, "Génération des clés en cours (Kyber + BIP39)...", cyan},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    WalletApp app = open_wallet_on(launcher, c.screen);
    if (c.screen == Screen::Welcome) {
      app.session.wallet_keys.reset();
      app.welcome_view = WelcomeView::kCreate;
    }
    set_status(app, c.sent, c.text);
    for (int frame = 0; frame < 3; ++frame) ASSERT_NO_THROW(gui.frame(app, 400, 1400));
    const std::optional<ImU32> color = painted_color(c.text);
    ASSERT_TRUE(color.has_value()) << painted_text();
    EXPECT_EQ(*color, c.color);
  }
}

// At 320x480 a result lands below the window's edge on most screens: it is
// brought into view when it is set, whatever screen shows it.
TEST(StatusLineDrawing, ASetLineIsScrolledIntoViewOnTheSmallestWindow) {
  orbanite::testing::TempDataDir data_dir;
  HeadlessGui gui;
  RecordingLauncher launcher;
  const std::string wrong_password = "🏦 Erreur Coffre-Fort : Mot de passe incorrect ou coffre altéré.";
  for (Screen screen : kAllScreens) {
    if (screen == Screen::History) continue;  // its list keeps room for the line under it
    SCOPED_TRACE(static_cast<int>(screen));
    WalletApp app = open_wallet_on(launcher, screen);
    if (screen == Screen::VaultPicker || screen == Screen::Unlock || screen == Screen::Welcome) {
      app.session.wallet_keys.reset();
    }
    if (screen == Screen::Unlock) {
      app.password_input.mutable_str() = "faux";
      submit_unlock(app);  // "Déchiffrement en cours..."
    }
    for (int frame = 0; frame < 3; ++frame) ASSERT_NO_THROW(gui.frame(app, 320, 480));
    set_status(app, Sent::kFailure, wrong_password);
    // The frames the window draws after a result wakes it.
    for (int frame = 0; frame < 3; ++frame) ASSERT_NO_THROW(gui.frame(app, 320, 480));
    EXPECT_TRUE(painted_color(wrong_password).has_value()) << painted_text();
  }
}

TEST(StatusLineDrawing, TheUsersOwnScrollingIsLeftAlone) {
  orbanite::testing::TempDataDir data_dir;
  HeadlessGui gui;
  RecordingLauncher launcher;
  WalletApp app = open_wallet_on(launcher, Screen::Dashboard);
  const std::string line = "❌ Rejeté par le Nœud : non";
  set_status(app, Sent::kFailure, line);
  for (int frame = 0; frame < 4; ++frame) ASSERT_NO_THROW(gui.frame(app, 320, 480));
  ASSERT_TRUE(painted_color(line).has_value());
  ImGuiWindow* panel = ImGui::FindWindowByName("##central_panel");
  ASSERT_NE(panel, nullptr);
  ASSERT_GT(panel->Scroll.y, 0.0f);

  // The user scrolls back up: the line that was shown does not pull the
  // panel down again.
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = ImVec2(160, 240);
  io.MouseWheel = 50;
  ASSERT_NO_THROW(gui.frame(app, 320, 480));
  io.MouseWheel = 0;
  for (int frame = 0; frame < 4; ++frame) ASSERT_NO_THROW(gui.frame(app, 320, 480));
  EXPECT_EQ(panel->Scroll.y, 0.0f);

  // The same text set again is a new result, and is shown again.
  set_status(app, Sent::kFailure, line);
  for (int frame = 0; frame < 4; ++frame) ASSERT_NO_THROW(gui.frame(app, 320, 480));
  EXPECT_TRUE(painted_color(line).has_value()) << painted_text();
}

}  // namespace
}  // namespace orbanite::app
