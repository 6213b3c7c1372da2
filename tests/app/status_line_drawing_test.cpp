// The status line as the screens draw it: an operation's outcome coloured by
// its success or failure whatever its text says, a text without outcome by
// its screen's own rule.
#include <gtest/gtest.h>

#include <optional>
#include <string>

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

}  // namespace
}  // namespace orbanite::app
