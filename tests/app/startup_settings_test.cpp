// The fixed settings the program starts with: the state's defaults, the
// screen numbers, the first screen and current wallet chosen at start, the
// window, the theme colours and where each screen is framed.
#include <gtest/gtest.h>

#include "app/desktop/desktop_app.h"
#include "app/gui/embedded_assets.h"
#include "app/gui/png_image.h"
#include "app/gui/theme.h"
#include "app/ui/router.h"
#include "recording_launcher.h"
#include "tests/support/temp_data_dir.h"
#include "wallet/files/active_wallet.h"

namespace orbanite::app {
namespace {

// Pins the values the program starts from, so that a changed default shows up as a failing test.
// Most tests walk a local table of cases and print a label or number on failure. They read a
// plainly constructed WalletApp, the settings, theme and frame functions, or an app built by
// create_app on a temporary data folder. The create_app tests need that folder set up first,
// because the first screen depends on the wallet files found there.
TEST(AppState, StartsWithTheDocumentedDefaults) {
  const WalletApp app;
  // The member column is only a label for failure messages; nothing ties it to the field read
  // beside it. A field added to the state is not checked until it gets its own row here.
  const struct {
    const char* member;
    std::string value;
    std::string expected;
  } texts_cases[] = {
      {"history_network", app.session.history_network, "L1"},
      {"ons_record_kind", app.session.ons_record_kind, "wallet"}, {"domain_amount", app.session.domain_amount, "0.0000015"},
      {"status_line", app.status_line, ""},            {"send_recipient", app.session.send_recipient, ""},
      {"domain_check_text", app.session.domain_check_text, ""},
  };
  for (const auto& c : texts_cases) EXPECT_EQ(c.value, c.expected) << c.member;

  const struct {
    const char* member;
    bool value;
    bool expected;
  } flag_cases[] = {
      {"sync_busy", app.sync_busy, false},         {"history_busy", app.history_busy, false},
      {"dex_busy", app.dex_busy, false},           {"inbox_busy", app.inbox_busy, false},
      {"seed_revealed", app.session.seed_revealed, false}, {"show_seed_window", app.session.show_seed_window, false},
      {"show_payment_qr", app.session.show_payment_qr, false}, {"dark_mode", app.dark_mode, true},
      {"send_from_l2", app.session.send_from_l2, false},   {"send_to_l2", app.session.send_to_l2, false},
      {"message_on_l2", app.session.message_on_l2, true},  {"notary_on_l2", app.session.notary_on_l2, true},
  };
  for (const auto& c : flag_cases) EXPECT_EQ(c.value, c.expected) << c.member;

  // No keys are held before a wallet is opened, and an empty last_refresh is distinct from any
  // real time.
  EXPECT_FALSE(app.session.wallet_keys.has_value());
  EXPECT_FALSE(app.last_refresh.has_value());
  EXPECT_TRUE(app.password_input.empty() && app.session.revealed_phrase.empty() && app.restore_phrase.empty());
  EXPECT_TRUE(app.session.history.empty() && app.session.order_book.empty() && app.session.my_swaps.empty() && app.session.inbox.empty());
  EXPECT_TRUE(app.session.swap_secrets.empty() && app.session.completed_swaps.empty());
  EXPECT_EQ(app.session.l1_balance + app.session.l2_balance + app.session.btc_balance + app.session.ons_balance, 0);
  EXPECT_EQ(app.coin_price_usd + app.btc_price_usd, 0);
  EXPECT_EQ(app.supply + app.jackpot + app.chain_height, 0u);
  EXPECT_EQ(app.welcome_view, WelcomeView::kChoice);
  EXPECT_EQ(app.session.send_asset, SendAsset::kOrba);
  EXPECT_EQ(app.session.dex_side, DexSide::kBuy);
  EXPECT_EQ(app.session.messages_tab, MessagesTab::kInbox);
  EXPECT_EQ(app.ui_receiver.pending(), 0u);
}

// The numeric value of each screen is fixed here, from VaultPicker at 0 to NameRegistry at 12.
// Inserting a screen in the middle shifts the later numbers and fails this test.
TEST(AppState, ScreensCarryTheNumbersTheRouterSwitchesOn) {
  const Screen in_order[] = {Screen::VaultPicker, Screen::Welcome,  Screen::Unlock,   Screen::Dashboard,
                             Screen::Dex,         Screen::History,  Screen::Settings, Screen::Send,
                             Screen::Lottery,     Screen::Messages, Screen::Sequencers, Screen::Bridge,
                             Screen::NameRegistry};
  for (int number = 0; number < 13; ++number) {
    EXPECT_EQ(static_cast<int>(in_order[number]), number);
    // kAllScreens must list the screens in the same order, so that its index equals the screen's
    // number: entry 4 is Dex, whose value is 4.
    EXPECT_EQ(kAllScreens[number], in_order[number]) << number;
  }
  // Checked while compiling: the enum's underlying type has to stay one byte wide.
  static_assert(sizeof(Screen) == 1);
}

// With no wallet file, create_app shows Welcome and resets the current wallet from "Voyage" to
// "Principal". With one file it shows the picker and leaves "Voyage" alone, even though the file
// on disk is named "Épargne".
TEST(CreateApp, ChoosesTheFirstScreenAndTheCurrentWalletFromTheWalletsOnDisk) {
  struct Case {
    const char* name;
    const char* wallet_file;  // nullptr: an empty data folder
    Screen screen;
    const char* current_wallet;
  };
  const Case cases[] = {
      {"no wallet", nullptr, Screen::Welcome, "Principal"},
      {"one wallet", "Épargne.vault", Screen::VaultPicker, "Voyage"},  // left as it was
  };
  for (const auto& c : cases) {
    // Each case gets its own folder, so the file of one case cannot affect another. Being declared
    // before app, it is also destroyed after it.
    orbanite::testing::TempDataDir data_dir;
    if (c.wallet_file) data_dir.put_wallet_file(c.wallet_file, "x");
    // Set before create_app, to a name that differs from "Principal", so that a reset can be told
    // from a value left untouched.
    ASSERT_TRUE(set_active_wallet("Voyage"));
    gui::CreationContext context;
    auto app = create_app(context, std::make_unique<testing::RecordingLauncher>());
    // An ASSERT rather than an EXPECT, because the pointer is dereferenced just below.
    ASSERT_TRUE(app) << c.name;
    EXPECT_EQ(app->state().screen, c.screen) << c.name;
    EXPECT_EQ(get_active_wallet(), c.current_wallet) << c.name;
    EXPECT_NE(app->state().tasks, nullptr) << c.name;
  }
}

TEST(CreateApp, HooksOfTheApplicationObject) {
  orbanite::testing::TempDataDir data_dir;
  gui::CreationContext context;
  auto app = create_app(context, std::make_unique<testing::RecordingLauncher>());
  EXPECT_EQ(app->autosave_period(), std::chrono::seconds(30));
  EXPECT_TRUE(app->keeps_ui_memory());
  // Grey 12 at alpha 180, premultiplied.
  const auto clear = app->background_color(ImGuiStyle());
  // Premultiplied means each colour channel is already scaled by alpha: 180/255 is about 0.706,
  // and 12/255 times that is about 0.033.
  const float alpha = 180.0f / 255.0f;
  EXPECT_NEAR(clear[3], alpha, 1e-6);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(clear[i], 12.0f / 255.0f * alpha, 1e-6) << i;
}

TEST(WindowSettings, TitleIdSizesAndIcon) {
  const auto settings = window_settings();
  ASSERT_TRUE(settings.has_value());
  EXPECT_EQ(settings->title, "Orbanite Wallet");
  EXPECT_EQ(settings->application_id, "orbanite");
  EXPECT_EQ(settings->width, 400);
  EXPECT_EQ(settings->height, 800);
  EXPECT_EQ(settings->min_width, 320);
  EXPECT_EQ(settings->min_height, 480);
  EXPECT_EQ(settings->icon.width, 1024);
  EXPECT_EQ(settings->icon.height, 1024);
  // Four elements per pixel, 4,194,304 in all; a buffer that does not match the stated width and
  // height fails here.
  EXPECT_EQ(settings->icon.pixels.size(), 1024u * 1024u * 4u);
}

// The embedded picture has the same 400 x 800 size as the window's initial size, so changing one
// calls for a look at the other.
TEST(WindowSettings, BackgroundPictureDecodesAtItsSize) {
  const auto picture = gui::decode_png(gui::embedded_assets().background_png);
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->width, 400);
  EXPECT_EQ(picture->height, 800);
}

TEST(Theme, ColoursOfBothThemes) {
  using gui::Rgba;
  struct Case {
    bool dark;
    Rgba field, frame_fill, card_fill, strong_text, soft_text;
  };
  const Case cases[] = {
      {true, {45, 50, 55, 255}, {0, 0, 0, 240}, {0, 0, 0, 150}, {255, 255, 255, 255}, {220, 220, 220, 255}},
      {false, {225, 230, 235, 255}, {251, 251, 251, 245}, {239, 239, 239, 220}, {0, 0, 0, 255}, {96, 96, 96, 255}},
  };
  for (const auto& c : cases) {
    const gui::ThemeColors& colors = gui::theme_colors(c.dark);
    EXPECT_EQ(colors.field_background, c.field) << c.dark;
    EXPECT_EQ(colors.frame_fill, c.frame_fill) << c.dark;
    EXPECT_EQ(colors.card_fill, c.card_fill) << c.dark;
    EXPECT_EQ(colors.strong_text, c.strong_text) << c.dark;
    EXPECT_EQ(colors.soft_text, c.soft_text) << c.dark;

    // A fresh style for each theme, so colours applied for the dark case cannot carry over into
    // the light one.
    ImGuiStyle style;
    gui::apply_theme(style, c.dark);
    const ImVec4 field = style.Colors[ImGuiCol_FrameBg];
    // ImGui keeps colours as floats from 0 to 1. Scaled back by 255, a channel must lie within
    // half a step of its byte: 45 is stored as about 0.176.
    EXPECT_NEAR(field.x * 255, c.field.r, 0.5) << c.dark;
    EXPECT_NEAR(field.y * 255, c.field.g, 0.5) << c.dark;
    EXPECT_NEAR(field.z * 255, c.field.b, 0.5) << c.dark;
    EXPECT_NEAR(field.w, 1.0, 1e-6) << c.dark;
  }
}

// The table has one row for each of the 13 screens. The loop follows the table and not
// kAllScreens, so a new screen needs its row added by hand.
TEST(Router, FramesEveryScreenWithItsSpaceMarginAndRadius) {
  struct Case {
    Screen screen;
    float factor, margin, radius;
  };
  const Case cases[] = {
      {Screen::VaultPicker, 0.20f, 30, 12}, {Screen::Welcome, 0.35f, 25, 12}, {Screen::Unlock, 0.65f, 20, 10},
      {Screen::Dashboard, 0.05f, 5, 12},    {Screen::Dex, 0.05f, 20, 12},     {Screen::History, 0.10f, 20, 12},
      {Screen::Settings, 0.15f, 20, 10},    {Screen::Send, 0.15f, 25, 12},    {Screen::Lottery, 0.15f, 25, 12},
      {Screen::Messages, 0.10f, 20, 12},    {Screen::Sequencers, 0.10f, 20, 12}, {Screen::Bridge, 0.15f, 25, 12},
      {Screen::NameRegistry, 0.10f, 20, 12},
  };
  for (const auto& c : cases) {
    const ui::ScreenFrame frame = ui::screen_frame(c.screen);
    EXPECT_FLOAT_EQ(frame.top_factor, c.factor) << static_cast<int>(c.screen);
    EXPECT_FLOAT_EQ(frame.margin, c.margin) << static_cast<int>(c.screen);
    EXPECT_FLOAT_EQ(frame.radius, c.radius) << static_cast<int>(c.screen);
  }
}

}  // namespace
}  // namespace orbanite::app
