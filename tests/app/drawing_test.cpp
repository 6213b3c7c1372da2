// Every screen drawn headless, locked and unlocked, in both themes, at the
// narrowest and the starting width: no toolkit invariant may break and no
// two items of a frame may share an id.
#include <gtest/gtest.h>

#include <functional>

#include "app/gui/toolkit_build/toolkit_hooks.h"
#include "app/state/entry_actions.h"
#include "app/state/navigation.h"
#include "headless_gui.h"
#include "recording_launcher.h"
#include "tests/support/temp_data_dir.h"
#include "wallet/files/active_wallet.h"

namespace orbanite::app {
namespace {

using testing::HeadlessGui;
using testing::RecordingLauncher;
using testing::sample_keys;

// A state with something in every list and every window open, so that the
// screens draw all their parts.
WalletApp busy_state(RecordingLauncher& launcher, bool unlocked, bool dark, Screen screen) {
  WalletApp app;
  app.tasks = &launcher;
  app.dark_mode = dark;
  app.screen = screen;
  if (unlocked) app.session.wallet_keys = sample_keys();
  app.status_line = "✅ Transfert ORBA envoyé ! Nouvel index WOTS : 12 %s %n ##x";
  app.session.show_payment_qr = true;
  app.session.show_seed_window = true;
  app.session.seed_revealed = unlocked;
  app.session.revealed_phrase.mutable_str() = unlocked ? "abaisser abandon abdiquer abeille" : "";
  app.session.receive_uri = "orba://pq_orba_abc?amount=1";
  HistoryEntry entry;
  entry.label = "Transfert (Disponible)";
  app.session.history = {entry, entry};
  InboxItem item;
  item.kind = "MSG";
  item.content = "%s%s%n ## bonjour";
  app.session.inbox = {item, item};
  return app;
}

TEST(Drawing, EveryScreenInEveryConfiguration) {
  orbanite::testing::TempDataDir data_dir;
  // Two wallets whose names would clash as labels or ids if used as such.
  data_dir.put_wallet_file("%s##a.vault", "x");
  data_dir.put_wallet_file("%s##b.vault", "x");
  HeadlessGui gui;
  RecordingLauncher launcher;
  launcher.accept = false;
  for (Screen screen : kAllScreens) {
    for (bool unlocked : {false, true}) {
      for (bool dark : {true, false}) {
        for (float width : {320.0f, 400.0f}) {
          SCOPED_TRACE(::testing::Message() << "screen " << static_cast<int>(screen) << " unlocked " << unlocked
                                            << " dark " << dark << " width " << width);
          WalletApp app = busy_state(launcher, unlocked, dark, screen);
          for (int frame = 0; frame < 4; ++frame) {
            ASSERT_NO_THROW(gui.frame(app, width, width == 320.0f ? 480.0f : 800.0f));
          }
          EXPECT_TRUE(gui.checker.clashes.empty()) << gui.checker.clashes.size() << " id clashes";
          gui.checker.clashes.clear();
        }
      }
    }
  }
}

TEST(Drawing, AllWelcomeViewsDraw) {
  orbanite::testing::TempDataDir data_dir;
  HeadlessGui gui;
  for (WelcomeView view : {WelcomeView::kChoice, WelcomeView::kCreate, WelcomeView::kRestore}) {
    WalletApp app;
    app.screen = Screen::Welcome;
    app.welcome_view = view;
    app.restore_phrase.mutable_str() = "abaisser INCONNU Abandon";
    for (int frame = 0; frame < 3; ++frame) ASSERT_NO_THROW(gui.frame(app, 320));
    EXPECT_TRUE(gui.checker.clashes.empty()) << "view " << int(view);
    gui.checker.clashes.clear();
  }
}

TEST(Drawing, ABrokenToolkitInvariantIsCaughtNotFatal) {
  HeadlessGui gui;
  ImGui::GetIO().DisplaySize = ImVec2(400, 800);
  ImGui::NewFrame();
  ImGui::Begin("unbalanced");
  ImGui::PushID("never popped");
  // Ending the frame with an open window and a pushed id breaks the toolkit's
  // stack checks: that must come out as an exception.
  EXPECT_THROW(ImGui::EndFrame(), gui::ToolkitAssertion);
  ImGui::ErrorCheckEndFrameRecover(testing::ignore_toolkit_log, nullptr);
}

TEST(Drawing, ThemeToggleFlipsFromTheNextFrame) {
  orbanite::testing::TempDataDir data_dir;
  HeadlessGui gui;
  WalletApp app;
  app.screen = Screen::Welcome;
  gui.frame(app, 400);
  const ImVec4 dark_background = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
  app.dark_mode = false;
  gui.frame(app, 400);
  const ImVec4 light_background = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
  EXPECT_NE(dark_background.x, light_background.x);
  const ImVec4 field = ImGui::GetStyle().Colors[ImGuiCol_FrameBg];
  EXPECT_NEAR(field.x * 255, 225, 0.5);
  EXPECT_NEAR(field.z * 255, 235, 0.5);
}

TEST(Drawing, TopBarKeepsTheMenuLeftAndTheToggleRightAtEveryWidth) {
  orbanite::testing::TempDataDir data_dir;
  for (float width : {320.0f, 400.0f, 900.0f}) {
    HeadlessGui gui;
    WalletApp app;
    app.screen = Screen::Welcome;
    gui.frame(app, width);
    const float row_middle = 5 + ImGui::GetFrameHeight() / 2;
    gui.click(app, width, width - 20, row_middle);  // the toggle, at the right end
    EXPECT_FALSE(app.dark_mode) << width;
    gui.click(app, width, width - 20, row_middle);
    EXPECT_TRUE(app.dark_mode) << width;
    gui.click(app, width, 20, row_middle);  // the menu button, at the left end
    EXPECT_EQ(GImGui->OpenPopupStack.Size, 1) << width;
  }
}

// Records where the items of one window lie.
class ItemBounds final : public gui::ItemObserver {
 public:
  explicit ItemBounds(std::string window) : window_(std::move(window)) {}
  void item_added(ImGuiContext& context, ImGuiID, const ImRect& bounds) override {
    if (context.CurrentWindow && window_ == context.CurrentWindow->Name) rects.push_back(bounds);
  }
  std::vector<ImRect> rects;

 private:
  std::string window_;
};

TEST(Drawing, TopBarRowSitsFivePointsInsideTheTopPanel) {
  orbanite::testing::TempDataDir data_dir;
  HeadlessGui gui;
  WalletApp app;
  app.screen = Screen::Welcome;
  gui.frame(app, 400);
  ItemBounds items("##top_panel");
  gui::set_item_observer(*GImGui, &items);
  gui.frame(app, 400);
  gui::set_item_observer(*GImGui, &gui.checker);
  const ImGuiWindow* panel = ImGui::FindWindowByName("##top_panel");
  ASSERT_NE(panel, nullptr);
  ASSERT_GE(items.rects.size(), 2u);  // the menu button and the theme toggle
  for (const ImRect& rect : items.rects) {
    EXPECT_NEAR(rect.Min.y - panel->Pos.y, 5, 0.5);
    EXPECT_LE(rect.Max.y, panel->Pos.y + panel->Size.y - 5 + 0.5);  // not cut by the panel's edge
  }
}

TEST(Drawing, EachFrameAsksForTheNextWithinOneSecond) {
  orbanite::testing::TempDataDir data_dir;
  HeadlessGui gui;
  WalletApp app;
  gui.repaint.frame_started();
  gui.frame(app, 400);
  EXPECT_FALSE(gui.repaint.frame_due(gui.now));
  EXPECT_TRUE(gui.repaint.frame_due(gui.now + std::chrono::seconds(1)));
}

// A result already waiting when the first frame starts: the periodic step
// runs before the channel is drained, so it still sees the refresh running.
TEST(Drawing, ThePeriodicStepComesBeforeTheChannelIsDrained) {
  orbanite::testing::TempDataDir data_dir;
  HeadlessGui gui;
  RecordingLauncher launcher;
  WalletApp app;
  app.tasks = &launcher;
  app.screen = Screen::Dashboard;
  app.session.wallet_keys = sample_keys();
  app.sync_busy = true;
  app.ui_sender.send(UiMessage::WalletRefreshed{1, 2, 3, 4, 5, 6, 7, 8, 9});
  gui.frame(app, 400);
  EXPECT_TRUE(app.last_refresh.has_value());
  EXPECT_EQ(launcher.count(JobSlot::kWalletRefresh), 0u);
  EXPECT_FALSE(app.sync_busy);
  EXPECT_EQ(app.chain_height, 9u);
}

TEST(Drawing, ModalWindowsShowWhereTheirFlagsSay) {
  struct Case {
    Screen screen;
    bool seed_flag, qr_flag;
    bool seed_shown, qr_shown;
  };
  const Case cases[] = {
      {Screen::Settings, true, false, true, false},
      {Screen::Dashboard, true, false, false, false},  // the seed window only over the settings screen
      {Screen::Dashboard, false, true, false, true},
      {Screen::Welcome, false, true, false, true},
      {Screen::Settings, true, true, true, true},
      {Screen::Settings, false, false, false, false},
  };
  orbanite::testing::TempDataDir data_dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "screen " << static_cast<int>(c.screen) << " seed " << c.seed_flag
                                      << " qr " << c.qr_flag);
    HeadlessGui gui;
    WalletApp app;
    app.screen = c.screen;
    app.session.show_seed_window = c.seed_flag;
    app.session.show_payment_qr = c.qr_flag;
    for (int frame = 0; frame < 3; ++frame) gui.frame(app, 400);
    const struct {
      const char* title;
      bool shown;
    } windows[] = {{"🚨 SECRET ABSOLU", c.seed_shown}, {"📱 Recevoir un paiement", c.qr_shown}};
    for (const auto& w : windows) {
      ImGuiWindow* window = ImGui::FindWindowByName(w.title);
      EXPECT_EQ(window != nullptr && window->Active, w.shown) << w.title;
      if (!window || !window->Active) continue;
      EXPECT_FALSE(window->Flags & ImGuiWindowFlags_NoTitleBar) << w.title;
      EXPECT_TRUE(window->Flags & ImGuiWindowFlags_NoCollapse) << w.title;
      EXPECT_TRUE(window->Flags & ImGuiWindowFlags_NoResize) << w.title;
      EXPECT_TRUE(window->Flags & ImGuiWindowFlags_NoMove) << w.title;
      EXPECT_FALSE(window->HasCloseButton) << w.title;
      // Centred in the application window.
      EXPECT_NEAR(window->Pos.x + window->Size.x / 2, 200, 1) << w.title;
      EXPECT_NEAR(window->Pos.y + window->Size.y / 2, 400, 1) << w.title;
    }
  }
}

// The password is part of the seed: every place that says what restores a
// wallet names the phrase and the password, and the restore form asks for
// the wallet's original password, not a new one.
TEST(Drawing, WhatRestoresAWalletIsThePhraseAndItsPassword) {
  orbanite::testing::TempDataDir data_dir;
  HeadlessGui gui;
  const struct Case {
    const char* name;
    std::function<void(WalletApp&)> set_up;
    std::string_view shown;
  } cases[] = {
      {"restore form", [](WalletApp& app) {
         app.screen = Screen::Welcome;
         app.welcome_view = WelcomeView::kRestore;
       }, "Mot de passe d'origine"},
      {"create form", [](WalletApp& app) {
         app.screen = Screen::Welcome;
         app.welcome_view = WelcomeView::kCreate;
       }, "⚠ Notez-le : la phrase de 48 mots ne restaure ce portefeuille qu'avec ce mot de passe."},
      {"delete warning", [](WalletApp& app) { request_wallet_deletion(app, "Principal"); },
       "⚠ Le coffre et les fichiers de ce portefeuille seront effacés : sans la phrase de 48 mots et son mot de "
       "passe, il est perdu."},
      {"revealed phrase", [](WalletApp& app) {
         app.screen = Screen::Settings;
         app.session.wallet_keys = sample_keys();
         app.session.seed_revealed = true;
         app.session.revealed_phrase.mutable_str() = "abaisser abandon abdiquer abeille";
       }, "Votre phrase secrète (48 mots), qui restaure ce portefeuille avec votre mot de passe :"},
  };
  for (const Case& c : cases) {
    for (float width : {320.0f, 400.0f}) {
      SCOPED_TRACE(::testing::Message() << c.name << " width " << width);
      WalletApp app;
      c.set_up(app);
      for (int frame = 0; frame < 2; ++frame) gui.frame(app, width);
      const std::string drawn = testing::drawn_text();
      EXPECT_NE(drawn.find(testing::without_spaces(c.shown)), std::string::npos) << drawn;
      EXPECT_EQ(drawn.find(testing::without_spaces("Nouveau Mot de passe")), std::string::npos);
    }
  }
}

// At the smallest window every one of these labels is drawn whole: the tabs
// wrap, the hint that is wider than its field is shown in full, and the
// payment window's amount row and the window itself fit the display.
TEST(Drawing, LabelsAreWholeAtTheSmallestWidth) {
  orbanite::testing::TempDataDir data_dir;
  const struct Case {
    Screen screen;
    bool payment_window;
    std::string_view label;
  } cases[] = {
      {Screen::Messages, false, "📜 Notariser (POE)"},
      {Screen::NameRegistry, false, "🖥 Serveur Relais (Mixnet)"},
      {Screen::Sequencers, false, "La clé publique du serveur qui publiera vos blocs L2"},
      {Screen::Dashboard, true, "Montant demandé (Optionnel) :"},
      {Screen::Dashboard, true, "ORBA"},
  };
  for (const Case& c : cases) {
    for (bool dark : {true, false}) {
      SCOPED_TRACE(::testing::Message() << c.label << " dark " << dark);
      HeadlessGui gui;
      WalletApp app;
      app.dark_mode = dark;
      app.screen = c.screen;
      app.session.wallet_keys = sample_keys();
      if (c.screen == Screen::Messages) app.session.messages_tab = MessagesTab::kSend;
      if (c.payment_window) {
        app.session.show_payment_qr = true;
        app.session.receive_uri = "orba://pq_orba_abc";
      }
      // The screens scroll: tall enough that the label is in view; the
      // window at the smallest display.
      for (int frame = 0; frame < 4; ++frame) gui.frame(app, 320, c.payment_window ? 480 : 800);
      const std::string drawn = testing::drawn_text(c.payment_window ? "📱 Recevoir un paiement" : "");
      EXPECT_NE(drawn.find(testing::without_spaces(c.label)), std::string::npos) << drawn;
      if (!c.payment_window) continue;
      const ImGuiWindow* window = ImGui::FindWindowByName("📱 Recevoir un paiement");
      const ImGuiWindow* top = ImGui::FindWindowByName("##top_panel");
      ASSERT_TRUE(window && top);
      EXPECT_GE(window->Pos.y, top->Pos.y + top->Size.y - 0.5f) << "covers the top bar";
      EXPECT_LE(window->Pos.y + window->Size.y, 480.5f);
      EXPECT_LE(window->Pos.x + window->Size.x, 320.5f);
    }
  }
}

// The secret and the payment code are drawn on an opaque background: the
// dashboard's figures must not show through them.
TEST(Drawing, ModalWindowsAreOpaqueInBothThemes) {
  orbanite::testing::TempDataDir data_dir;
  for (bool dark : {true, false}) {
    SCOPED_TRACE(::testing::Message() << "dark " << dark);
    HeadlessGui gui;
    WalletApp app;
    app.dark_mode = dark;
    app.screen = Screen::Settings;
    app.session.show_seed_window = true;
    app.session.show_payment_qr = true;
    for (int frame = 0; frame < 3; ++frame) gui.frame(app, 400);
    for (const char* title : {"🚨 SECRET ABSOLU", "📱 Recevoir un paiement"}) {
      const ImGuiWindow* window = ImGui::FindWindowByName(title);
      ASSERT_TRUE(window != nullptr && window->Active) << title;
      EXPECT_FALSE(window->Flags & ImGuiWindowFlags_NoBackground) << title;
      // The background is the first shape of the window's draw list; its
      // first vertex lies inside the fill (the anti-aliased fringe follows).
      ASSERT_FALSE(window->DrawList->VtxBuffer.empty()) << title;
      const ImU32 fill = window->DrawList->VtxBuffer[0].col;
      EXPECT_EQ((fill >> IM_COL32_A_SHIFT) & 0xFF, 0xFFu) << title;
    }
  }
}

}  // namespace
}  // namespace orbanite::app

namespace orbanite::app {
namespace {

TEST(Drawing, TheIdCheckerSeesTwoItemsUnderOneId) {
  testing::HeadlessGui gui;
  ImGui::GetIO().DisplaySize = ImVec2(400, 800);
  gui.checker.new_frame();
  ImGui::NewFrame();
  ImGui::Begin("rows");
  ImGui::Button("🗑");
  ImGui::Button("🗑");  // the same label twice, without PushID
  ImGui::End();
  ImGui::Render();
  EXPECT_EQ(gui.checker.clashes.size(), 1u);
}

}  // namespace
}  // namespace orbanite::app

#include "app/gui/desktop_shell.h"

namespace orbanite::app {
namespace {

// A frame that throws half-way through a window with a pushed id.
class ThrowingHooks final : public gui::AppHooks {
 public:
  void frame_update(const GuiContext&, gui::PlatformFrame&) override {
    ++frames;
    ImGui::Begin("half drawn");
    ImGui::PushID("open");
    if (frames == 1) throw std::runtime_error("drawing failed");
    ImGui::PopID();
    ImGui::End();
  }
  std::array<float, 4> background_color(const ImGuiStyle&) const override { return {0, 0, 0, 1}; }
  int frames = 0;
};

TEST(Drawing, AFrameThatThrowsIsRecoveredAndTheNextOneDraws) {
  testing::HeadlessGui gui;
  ImGui::GetIO().DisplaySize = ImVec2(400, 800);
  ThrowingHooks hooks;
  gui::PlatformFrame frame{&gui.repaint, gui.now, &gui.fonts, {}};
  EXPECT_FALSE(gui::run_guarded_frame(hooks, GuiContext{}, frame));
  EXPECT_TRUE(gui::run_guarded_frame(hooks, GuiContext{}, frame));
  EXPECT_TRUE(gui::run_guarded_frame(hooks, GuiContext{}, frame));
}

}  // namespace
}  // namespace orbanite::app

namespace orbanite::app {
namespace {

// At the smallest window size the restore form runs past the lower edge:
// the central panel must scroll to its button and status text.
TEST(Drawing, TheCentralPanelScrollsAtTheSmallestWindowSize) {
  orbanite::testing::TempDataDir data_dir;
  HeadlessGui gui;
  WalletApp app;
  app.screen = Screen::Welcome;
  app.welcome_view = WelcomeView::kRestore;
  app.status_line = "❌ Vous devez fournir exactement 48 mots.";
  for (int frame = 0; frame < 3; ++frame) gui.frame(app, 320, 480);
  ImGuiWindow* panel = ImGui::FindWindowByName("##central_panel");
  ASSERT_NE(panel, nullptr);
  EXPECT_GT(panel->ScrollMax.y, 0.0f);
  EXPECT_TRUE(panel->ScrollbarY);
}

}  // namespace
}  // namespace orbanite::app

namespace orbanite::app {
namespace {

// Enter in the unlock screen's password field presses its only button.
TEST(Drawing, EnterInThePasswordFieldUnlocks) {
  orbanite::testing::TempDataDir data_dir;
  HeadlessGui gui;
  testing::RecordingLauncher launcher;
  WalletApp app;
  app.tasks = &launcher;
  app.screen = Screen::Unlock;
  app.password_input.mutable_str() = "secret";
  ImGuiIO& io = ImGui::GetIO();
  io.KeyMap[ImGuiKey_Enter] = 13;
  gui.frame(app, 400);
  // Focus the field, then press Enter.
  ImGui::SetActiveID(0, nullptr);
  ImGuiWindow* panel = ImGui::FindWindowByName("##central_panel");
  ASSERT_NE(panel, nullptr);
  bool found = false;
  for (float y = panel->Pos.y; y < panel->Pos.y + panel->Size.y && !found; y += 4) {
    io.MousePos = ImVec2(200, y);
    io.MouseDown[0] = true;
    gui.frame(app, 400);
    io.MouseDown[0] = false;
    gui.frame(app, 400);
    found = ImGui::GetActiveID() != 0 && ImGui::GetCurrentContext()->ActiveIdIsAlive == ImGui::GetActiveID();
  }
  ASSERT_TRUE(found) << "no field took the focus";
  ASSERT_EQ(launcher.count(JobSlot::kVault), 0u);
  io.KeysDown[13] = true;
  gui.frame(app, 400);
  io.KeysDown[13] = false;
  gui.frame(app, 400);
  EXPECT_EQ(launcher.count(JobSlot::kVault), 1u);
  EXPECT_EQ(app.status_line, "Déchiffrement en cours...");
}

}  // namespace
}  // namespace orbanite::app
