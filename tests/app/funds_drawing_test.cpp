// The dashboard, history and send screens drawn headless with the state a
// user meets (a funded wallet, a long history, a payment on its way), in
// both themes at the narrowest and the starting width; what they show, and
// what their buttons and choices do.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/gui/toolkit_build/toolkit_hooks.h"
#include "headless_gui.h"
#include "painted_text.h"
#include "recording_launcher.h"
#include "tests/support/temp_data_dir.h"
#include "wallet/status/status_text.h"

namespace orbanite::app {
namespace {

using testing::HeadlessGui;
using testing::painted_text;
using testing::RecordingLauncher;
using testing::sample_keys;
using testing::shows;

// Builds count entries that depend on nothing but their index, so a short history is the exact
// beginning of a longer one. Block numbers fall and timestamps drop one second per entry, so the
// newest comes first. The count must stay below about 50000, because the block number is an
// unsigned subtraction from that figure.
std::vector<HistoryEntry> long_history(std::size_t count) {
  std::vector<HistoryEntry> history;
  history.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    HistoryEntry entry;
    // Two cycles overlap here: the network repeats every 4 entries and the label every 3. Entry 3
    // is thus "MicroBloc #899997" on L2 with the bridge deposit label, while entry 4 is "Bloc
    // #49996" on L1 with the transfer label. Out of 100 entries 25 are L2 and 75 are L1.
    entry.block_text = i % 4 == 3 ? "MicroBloc #" + std::to_string(900000 - i) : "Bloc #" + std::to_string(50000 - i);
    entry.direction = "receive";
    entry.asset = "ORBA";
    entry.date_text = i == 0 ? "En attente" : "26/12/2026 13:15";
    entry.label = i % 3 == 0 ? "Dépôt (Bridge L1 ➡ L2) 🌉 (Disponible)"
                             : (i % 3 == 1 ? "Transfert (Dépensé) %s%n" : "Récompense bloc + Frais ⛏ (Disponible)");
    entry.network = i % 4 == 3 ? "L2" : "L1";
    entry.total_amount = 12345.123456789 / static_cast<double>(i + 1);
    entry.timestamp = 1'800'000'000 - static_cast<std::int64_t>(i);
    history.push_back(std::move(entry));
  }
  return history;
}

// Fills in a wallet whose figures the tests below compare to the last digit, so changing a balance
// or price here means recomputing their expected texts. The returned app keeps a pointer to the
// launcher, which therefore has to outlive it.
WalletApp funded_state(RecordingLauncher& launcher, Screen screen, bool dark, bool unlocked) {
  WalletApp app;
  app.tasks = &launcher;
  app.screen = screen;
  app.dark_mode = dark;
  if (unlocked) {
    // "%s" would be expanded if a screen passed the address as a format string, and the toolkit
    // cuts a label at "##". The address, recipient, status line and history labels carry such
    // pieces so that drawing them as anything but plain text shows up.
    app.session.wallet_keys = sample_keys("Xq3vB9kLmN0pQrStUvWxYz0123456789abcdef%s##x");
    app.session.wallet_keys->btc_address = "tb1qw508d6qejxtdg4y5r3zarvary0c5xw7kxpjzsx";
  }
  app.session.l1_balance = 1234.567891234;
  app.session.l2_balance = 12.5;
  app.session.ons_balance = 0.0000015;
  app.session.btc_balance = 0.01234567;
  app.coin_price_usd = 0.4321;
  app.btc_price_usd = 97123.45;
  // Supply and jackpot are integers in billionths of a coin, unlike the balances, which are plain
  // decimals: this one is drawn as 21000000.123456789 and the jackpot below as 1.500000000.
  app.supply = 21'000'000'123'456'789ull;
  app.jackpot = 1'500'000'000;
  // Both busy flags start out set, which makes the screens draw their progress lines. A test that
  // needs the refresh idle has to clear sync_busy itself.
  app.sync_busy = true;
  app.history_busy = true;
  app.session.history = long_history(10'000);
  app.session.send_recipient = "pq_orba_%s%n##destinataire";
  app.session.send_amount = "1.5";
  app.session.send_from_l2 = true;
  app.status_line = "❌ Rejeté par le Nœud : %s %n ##x";
  return app;
}

// The screen's frame takes the height its content had on the frame before:
// the second frame shows a change whole.
std::string frame_text(HeadlessGui& gui, WalletApp& app, float width, float height) {
  gui.frame(app, width, height);
  gui.frame(app, width, height);
  return painted_text();
}

// Runs 3 screens, locked and unlocked, in 2 themes, at 2 widths and with 2 assets: 48 states of
// four frames each. One gui serves them all, so toolkit state left by one case is still there in
// the next, while the app is built afresh each time.
TEST(FundsDrawing, EachScreenInEveryConfiguration) {
  orbanite::testing::TempDataDir data_dir;
  HeadlessGui gui;
  RecordingLauncher launcher;
  for (Screen screen : {Screen::Dashboard, Screen::History, Screen::Send}) {
    for (bool unlocked : {true, false}) {
      for (bool dark : {true, false}) {
        for (float width : {320.0f, 400.0f}) {
          for (SendAsset asset : {SendAsset::kOrba, SendAsset::kBtc}) {
            SCOPED_TRACE(::testing::Message()
                         << "screen " << static_cast<int>(screen) << " unlocked " << unlocked << " dark " << dark
                         << " width " << width << " btc " << (asset == SendAsset::kBtc));
            WalletApp app = funded_state(launcher, screen, dark, unlocked);
            app.session.send_asset = asset;
            // The end is never marked, so the job counts as still running during all four frames.
            // The slot matches the chosen asset, so the send screen is drawn with its own kind of
            // payment under way.
            app.jobs[asset == SendAsset::kBtc ? JobSlot::kBtcPayment : JobSlot::kTransfer] =
                std::make_shared<TaskEnd>();  // a payment on its way
            for (int frame = 0; frame < 4; ++frame) {
              ASSERT_NO_THROW(gui.frame(app, width, width == 320.0f ? 480.0f : 800.0f));
            }
            EXPECT_TRUE(gui.checker.clashes.empty()) << gui.checker.clashes.size() << " id clashes";
            // Clashes pile up in the checker until they are cleared; without this, one bad
            // configuration would also fail all the later ones and hide which one was at fault.
            gui.checker.clashes.clear();
          }
        }
      }
    }
  }
}

// A seed reveal that ends after the user left the settings screen leaves
// the words in the status line: no screen draws them.
TEST(FundsDrawing, NoScreenDrawsTheSeedHandBack) {
  orbanite::testing::TempDataDir data_dir;
  HeadlessGui gui;
  RecordingLauncher launcher;
  for (Screen screen : kAllScreens) {
    SCOPED_TRACE(static_cast<int>(screen));
    WalletApp app = funded_state(launcher, screen, true, true);
    app.status_line = "SEED_SHOW:abaisser abandon abdiquer";
    // Declared outside the assertion because ASSERT_NO_THROW runs its statement in a block of its
    // own, and the text is needed afterwards.
    std::string painted;
    ASSERT_NO_THROW(painted = frame_text(gui, app, 400, 1400));
    EXPECT_FALSE(shows(painted, "abaisser")) << painted;
    EXPECT_FALSE(shows(painted, "SEED_SHOW")) << painted;
  }
}

// No price read this session: the cards and the total say so, and no dollar
// figure is drawn for what the wallet holds.
TEST(FundsDrawing, TheDashboardShowsUnknownPricesAsUnknown) {
  orbanite::testing::TempDataDir data_dir;
  HeadlessGui gui;
  RecordingLauncher launcher;
  WalletApp app = funded_state(launcher, Screen::Dashboard, true, true);
  // Zero stands for a price that has not been read. The balances stay non-zero, so a screen that
  // simply multiplied would draw "$ 0.00 USD", which is the text ruled out below.
  app.coin_price_usd = 0;
  app.btc_price_usd = 0;
  const std::string painted = frame_text(gui, app, 400, 1400);
  for (std::string_view expected : {"$ inconnu", "Prix : inconnu", "≈ $ inconnu"})
    EXPECT_TRUE(shows(painted, expected)) << expected << "\n" << painted;
  for (std::string_view absent : {"Prix : $", "$ 0.00 USD"}) EXPECT_FALSE(shows(painted, absent)) << absent;
  // The lottery's jackpot, and its ticket priced at nothing.
  app.screen = Screen::Lottery;
  const std::string lottery = frame_text(gui, app, 400, 1400);
  EXPECT_TRUE(shows(lottery, "≈ $ inconnu")) << lottery;
  EXPECT_FALSE(shows(lottery, "$ 0.00 USD")) << lottery;
}

TEST(FundsDrawing, TheDashboardShowsItsFigures) {
  orbanite::testing::TempDataDir data_dir;
  HeadlessGui gui;
  RecordingLauncher launcher;
  WalletApp app = funded_state(launcher, Screen::Dashboard, true, true);
  std::string painted;
  painted = frame_text(gui, app, 400, 1400);
  // The total adds 1234.567891234 × 0.4321 = 533.46 for L1, 12.5 × 0.4321 = 5.40 for L2 and
  // 0.01234567 × 97123.45 = 1199.05 for BTC, which gives 1737.91; the tiny ONS balance does not
  // reach the cents. Addresses are cut to their first 16 characters followed by three dots.
  for (std::string_view expected :
       {"VALEUR TOTALE DU COFFRE", "$ 1737.91 USD", "🔄 Synchronisation en cours...",
        "🌍 Supply : 21000000.123456789 ORBA", "🎰 Jackpot : 1.500000000 ORBA", "⚡ ORBANITE L1 (Testnet)",
        "Prix : $ 0.4321", "Xq3vB9kLmN0pQrSt...", "1234.567891234 ORBA", "≈ $ 533.46 USD", "12.500000000 ORBA",
        "0.000001500 ORBA", "Prix : $ 97123.45", "tb1qw508d6qejxtd...", "0.01234567 BTC", "≈ $ 1199.05 USD",
        "❌ Rejeté par le Nœud : %s %n ##x"}) {
    EXPECT_TRUE(shows(painted, expected)) << expected << "\n" << painted;
  }
  // Without an open wallet the cards show no address rows.
  app.session.wallet_keys.reset();
  painted = frame_text(gui, app, 400, 1400);
  EXPECT_FALSE(shows(painted, "📋 Copier"));
  EXPECT_TRUE(shows(painted, "12.500000000 ORBA"));
}

TEST(FundsDrawing, TheRefreshShowsTheTasksProgress) {
  orbanite::testing::TempDataDir data_dir;
  HeadlessGui gui;
  RecordingLauncher launcher;
  WalletApp app = funded_state(launcher, Screen::Dashboard, true, true);
  // The task's text is held outside the app, so it would outlast this test. It is cleared right
  // after drawing and before the checks; left in place, it would displace the "Synchronisation en
  // cours..." line that the test of the dashboard's figures looks for.
  set_status_text("🔄 Tél. différentiel (L1: 3->9)");
  const std::string painted = frame_text(gui, app, 400, 1400);
  set_status_text("");
  EXPECT_TRUE(shows(painted, "🔄 Tél. différentiel (L1: 3->9)"));
  EXPECT_FALSE(shows(painted, "Synchronisation en cours"));
}

// The items of the central panel's screen frame, in the order drawn.
class FrameItems final : public gui::ItemObserver {
 public:
  void item_added(ImGuiContext& context, ImGuiID, const ImRect& bounds) override {
    const ImGuiWindow* window = context.CurrentWindow;
    // The toolkit puts the parent's name into a child window's name, so the history list inside
    // the screen frame matches "screen_frame" too. The second condition keeps its cards out, and
    // the indexes of the buttons do not depend on how many cards are visible.
    if (window && std::string_view(window->Name).find("screen_frame") != std::string_view::npos &&
        std::string_view(window->Name).find("history_list") == std::string_view::npos) {
      rects.push_back(bounds);
    }
  }
  std::vector<ImRect> rects;
};

// Draws one extra frame to measure it, and returns the rectangles in drawing order, which is how
// the tests pick a button by index. Ids are not checked during that frame, because the recorder
// takes the checker's place.
std::vector<ImRect> frame_items(HeadlessGui& gui, WalletApp& app, float width, float height) {
  FrameItems items;
  gui::set_item_observer(*GImGui, &items);
  gui.frame(app, width, height);
  // The context holds a bare pointer to the local recorder, so the checker must be back in place
  // before this function returns.
  gui::set_item_observer(*GImGui, &gui.checker);
  return items.rects;
}

// A click takes three frames: one for the toolkit to notice the pointer over the item, one with
// the button down and one with it released, when a toolkit button normally reports its press. The
// effects can therefore be checked as soon as this returns.
void click_at(HeadlessGui& gui, WalletApp& app, const ImRect& rect, float width, float height) {
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = rect.GetCenter();
  gui.frame(app, width, height);
  io.MouseDown[0] = true;
  gui.frame(app, width, height);
  io.MouseDown[0] = false;
  gui.frame(app, width, height);
  // Moves the pointer off the display so that later frames do not draw the item as hovered.
  io.MousePos = ImVec2(-1, -1);
}

TEST(FundsDrawing, TheAddressRowsCopyAndOpenTheQrWindow) {
  orbanite::testing::TempDataDir data_dir;
  HeadlessGui gui;
  RecordingLauncher launcher;
  WalletApp app = funded_state(launcher, Screen::Dashboard, true, true);
  app.sync_busy = false;
  app.status_line.clear();
  // A leftover amount from an earlier request: opening the QR window has to empty it, as checked
  // at the end.
  app.session.receive_amount = "7";
  std::string copied;
  // The toolkit hands ClipboardUserData back as the callback's first argument, which is how a
  // lambda without captures can reach the local string. Both fields have to be set before the copy
  // button is clicked.
  ImGui::GetIO().SetClipboardTextFn = [](void* user, const char* text) { *static_cast<std::string*>(user) = text; };
  ImGui::GetIO().ClipboardUserData = &copied;
  gui.frame(app, 400, 1400);
  const std::vector<ImRect> items = frame_items(gui, app, 400, 1400);
  ASSERT_EQ(items.size(), 6u);  // copy and QR on the L1, L2 and BTC cards
  click_at(gui, app, items[0], 400, 1400);
  EXPECT_EQ(copied, app.session.wallet_keys->orba_address);
  EXPECT_EQ(app.status_line, "Adresse copiée dans le presse-papier !");
  // Items come in pairs, copy then QR, in card order: 0 and 1 for L1, 2 and 3 for L2, 4 and 5 for
  // BTC. Index 5 is therefore the BTC card's QR button, and the address it yields has the
  // "bitcoin:" prefix.
  click_at(gui, app, items[5], 400, 1400);
  EXPECT_TRUE(app.session.show_payment_qr);
  EXPECT_EQ(app.session.receive_uri, "bitcoin:tb1qw508d6qejxtdg4y5r3zarvary0c5xw7kxpjzsx");
  EXPECT_EQ(app.session.receive_amount, "");
  EXPECT_TRUE(launcher.started.size() <= 1u);  // at most the periodic balance refresh
}

// The QR windows are sized to their contents: they stand at their final
// size from their second frame on (the program may draw only a few frames
// after a click), inside the application window at 320 and 400 points.
TEST(FundsDrawing, TheQrWindowsTakeTheirSizeAtOnce) {
  orbanite::testing::TempDataDir data_dir;
  RecordingLauncher launcher;
  for (const bool seed : {false, true}) {
    for (const float width : {320.0f, 400.0f}) {
      SCOPED_TRACE(::testing::Message() << "seed " << seed << " width " << width);
      // Each case gets its own gui, because the toolkit remembers a window's size under its name:
      // a size kept from the previous case could hide a window that needs several frames to
      // settle.
      HeadlessGui gui;
      WalletApp app = funded_state(launcher, seed ? Screen::Settings : Screen::Dashboard, true, true);
      app.session.show_payment_qr = !seed;
      app.session.show_seed_window = seed;
      app.session.seed_revealed = seed;
      app.session.revealed_phrase.mutable_str() = "abaisser abandon abdiquer abeille";
      app.session.receive_uri = "orba://pq_orba_" + std::string(1500, 'A');
      const std::string_view title = seed ? "🚨 SECRET ABSOLU" : "📱 Recevoir un paiement";
      auto window_size = [&] {
        for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
          if (std::string_view(window->Name) == title) return window->Size;
        // A window that was never created yields a zero size, so the width check at the end fails
        // instead of six equal zeros passing as a stable size.
        return ImVec2(0, 0);
      };
      std::vector<ImVec2> sizes;
      for (int frame = 0; frame < 6; ++frame) {
        gui.frame(app, width, 800);
        sizes.push_back(window_size());
      }
      // Frame 0 is left out, since a window sized to its contents has not measured them yet;
      // frames 2 to 5 must equal frame 1 exactly.
      for (int frame = 2; frame < 6; ++frame) {
        EXPECT_EQ(sizes[frame].x, sizes[1].x) << frame;
        EXPECT_EQ(sizes[frame].y, sizes[1].y) << frame;
      }
      EXPECT_GT(sizes[1].x, width * 0.75f);
      EXPECT_LE(sizes[1].x, width);
    }
  }
}

TEST(FundsDrawing, TheHistoryFiltersByNetworkWithoutAScan) {
  orbanite::testing::TempDataDir data_dir;
  HeadlessGui gui;
  RecordingLauncher launcher;
  WalletApp app;
  app.tasks = &launcher;
  app.screen = Screen::History;
  std::string painted;
  painted = frame_text(gui, app, 400, 800);
  EXPECT_TRUE(shows(painted, "Aucune transaction trouvée sur ce réseau."));
  app.history_busy = true;
  painted = frame_text(gui, app, 400, 800);
  EXPECT_TRUE(shows(painted, " Recherche des nouvelles transactions..."));
  EXPECT_TRUE(shows(painted, "Exploration de la blockchain en cours..."));
  app.history_busy = false;

  HistoryEntry l2;
  l2.network = "L2";
  l2.label = "Frais Séquenceur ⚡ (Disponible)";
  l2.block_text = "MicroBloc #77";
  l2.asset = "ORBA";
  l2.total_amount = 0.5;
  // The app still has its initial network choice, which is L1: the only entry is on L2, so the
  // list reports no transactions although the history is not empty.
  app.session.history = {l2};
  painted = frame_text(gui, app, 400, 800);
  EXPECT_TRUE(shows(painted, "Aucune transaction trouvée sur ce réseau."));
  EXPECT_FALSE(shows(painted, "Frais Séquenceur"));

  const std::vector<ImRect> items = frame_items(gui, app, 400, 800);
  ASSERT_GE(items.size(), 3u);  // the refresh button, then the two networks
  click_at(gui, app, items[2], 400, 800);
  EXPECT_EQ(app.session.history_network, "L2");
  painted = frame_text(gui, app, 400, 800);
  EXPECT_TRUE(shows(painted, "Frais Séquenceur ⚡ (Disponible)"));
  EXPECT_TRUE(shows(painted, "Source: MicroBloc #77"));
  EXPECT_FALSE(shows(painted, "Aucune transaction"));
  EXPECT_EQ(launcher.count(JobSlot::kHistory), 0u);  // the choice only filters

  click_at(gui, app, items[1], 400, 800);
  EXPECT_EQ(app.session.history_network, "L1");
  // The status of the keys decides here: the same click starts no job now and exactly one after
  // the keys are set below.
  click_at(gui, app, items[0], 400, 800);  // "🔄 Rafraîchir" without keys: nothing to scan
  EXPECT_EQ(launcher.count(JobSlot::kHistory), 0u);
  app.session.wallet_keys = sample_keys();
  click_at(gui, app, items[0], 400, 800);
  EXPECT_EQ(launcher.count(JobSlot::kHistory), 1u);
  EXPECT_TRUE(app.history_busy);
}

// Only the visible cards are drawn: ten thousand entries cost what a
// hundred do.
TEST(FundsDrawing, TheHistoryDrawsOnlyItsVisibleCards) {
  orbanite::testing::TempDataDir data_dir;
  // Returns the vertices drawn and the full content height of the list window for a history of the
  // given length. Three frames let the layout settle before it is read.
  const auto list_vertices = [](std::size_t entries) {
    HeadlessGui gui;
    RecordingLauncher launcher;
    WalletApp app;
    app.tasks = &launcher;
    app.screen = Screen::History;
    app.session.history = long_history(entries);
    for (int frame = 0; frame < 3; ++frame) gui.frame(app, 400, 800);
    for (ImGuiWindow* window : GImGui->Windows) {
      if (std::string_view(window->Name).find("history_list") != std::string_view::npos) {
        EXPECT_GT(window->ContentSize.y, 0.0f);
        return std::make_pair(window->DrawList->VtxBuffer.Size, window->ContentSize.y);
      }
    }
    ADD_FAILURE() << "no history list";
    // Written as an int and a float because the lambda's return type is deduced, and both return
    // statements must give the same pair type.
    return std::make_pair(0, 0.0f);
  };
  const auto [small_vertices, small_height] = list_vertices(100);
  const auto [large_vertices, large_height] = list_vertices(10'000);
  EXPECT_GT(small_vertices, 0);
  // With the initial L1 filter, 3 out of 4 entries are shown: 7500 cards against 75, so the
  // heights differ by a factor of 100. Both counts are multiples of 4, which keeps that ratio
  // exact.
  EXPECT_NEAR(large_height / small_height, 100.0f, 0.5f);  // the list is as tall as all its cards
  // The first cards are identical in both lists, so the vertex counts should be nearly the same; a
  // tenth more is allowed, for example 2200 against 2000. Drawing all the cards would go far
  // beyond that.
  EXPECT_LE(large_vertices, small_vertices * 11 / 10);
}

TEST(FundsDrawing, TheSendScreenFollowsItsAsset) {
  orbanite::testing::TempDataDir data_dir;
  HeadlessGui gui;
  RecordingLauncher launcher;
  WalletApp app = funded_state(launcher, Screen::Send, true, true);
  app.status_line = "Création de la transaction quantique...";
  std::string painted;
  painted = frame_text(gui, app, 400, 800);
  for (std::string_view expected :
       {"💸 Envoyer des fonds", "⚡ ORBANITE", "₿ BITCOIN", "Adresse Kyber du destinataire :", "📷 Scanner",
        "Montant (ORBA) :", "≈ $ 0.65 USD", "Dépenser depuis mon solde L2", "Envoyer vers le réseau L2 du destinataire",
        "🔥 Signer et Envoyer", "Création de la transaction quantique..."}) {
    EXPECT_TRUE(shows(painted, expected)) << expected;
  }
  app.session.send_asset = SendAsset::kBtc;
  painted = frame_text(gui, app, 400, 800);
  EXPECT_TRUE(shows(painted, "Adresse Bitcoin du destinataire (Testnet) :"));
  EXPECT_TRUE(shows(painted, "Montant (BTC) :"));
  // The amount stays 1.5 when the asset changes and only the price differs: 1.5 × 0.4321 = 0.64815
  // was drawn as 0.65 above, and 1.5 × 97123.45 = 145685.175 is drawn as 145685.17.
  EXPECT_TRUE(shows(painted, "≈ $ 145685.17 USD"));
  EXPECT_FALSE(shows(painted, "Dépenser depuis mon solde L2"));
  EXPECT_FALSE(shows(painted, "Envoyer vers le réseau L2"));
  app.btc_price_usd = 0;  // not known yet: no estimate
  painted = frame_text(gui, app, 400, 800);
  // The send screen leaves the estimate out altogether, where the dashboard writes "≈ $ inconnu"
  // for a missing price.
  EXPECT_FALSE(shows(painted, "≈ $"));
  EXPECT_TRUE(app.session.send_from_l2);  // kept while BTC is chosen
}

// The send button waits for the running payment's result, and starts the
// next one once that result is in.
TEST(FundsDrawing, TheSendButtonWaitsForTheRunningPayment) {
  orbanite::testing::TempDataDir data_dir;
  HeadlessGui gui;
  RecordingLauncher launcher;
  WalletApp app = funded_state(launcher, Screen::Send, true, true);
  app.sync_busy = false;
  // Besides keeping the counts simple, this makes sure that the last job in launcher.started is
  // the payment, which the calls to started.back() below rely on.
  app.last_refresh = gui.now;  // no periodic refresh in the way
  app.session.send_asset = SendAsset::kBtc;
  app.session.send_amount = "0.001";
  app.status_line.clear();
  // Finds the button by its height of 40 points instead of an index, and measures again before
  // every click, because the layout can move when the status text changes. If nothing matches, the
  // failure is recorded and an empty rectangle is returned.
  const auto send_button = [&] {
    for (const ImRect& rect : frame_items(gui, app, 400, 800)) {
      if (std::abs(rect.GetHeight() - 40.0f) < 0.5f) return rect;
    }
    ADD_FAILURE() << "no send button";
    return ImRect();
  };
  gui.frame(app, 400, 800);
  click_at(gui, app, send_button(), 400, 800);
  EXPECT_EQ(launcher.count(JobSlot::kBtcPayment), 1u);
  EXPECT_EQ(app.status_line, "Création de la transaction Bitcoin via Tor...");
  click_at(gui, app, send_button(), 400, 800);
  click_at(gui, app, send_button(), 400, 800);
  EXPECT_EQ(launcher.count(JobSlot::kBtcPayment), 1u);  // pressed while it runs: nothing more

  // The result is queued and the job's end marked before the next frame, so that one frame both
  // shows the failure text and finds the payment finished.
  app.ui_sender.send(UiMessage::Failure{"❌ Fonds BTC insuffisants.", std::nullopt});
  launcher.started.back().end->mark();
  gui.frame(app, 400, 800);
  EXPECT_EQ(app.status_line, "❌ Fonds BTC insuffisants.");
  testing::pass_repress_guard(app.jobs);
  click_at(gui, app, send_button(), 400, 800);
  EXPECT_EQ(launcher.count(JobSlot::kBtcPayment), 2u);

  // A refused amount: the screen's own text, nothing started.
  launcher.started.back().end->mark();
  // The second payment has been marked as ended, so a press that starts nothing can only be due to
  // the amount and not to a job still running.
  gui.frame(app, 400, 800);
  testing::pass_repress_guard(app.jobs);
  app.session.send_amount = "-2";
  click_at(gui, app, send_button(), 400, 800);
  EXPECT_EQ(launcher.count(JobSlot::kBtcPayment), 2u);
  // This text covers two causes, a bad amount and a locked wallet. The keys are present here, so
  // it is the "-2" that brings it up.
  EXPECT_EQ(app.status_line, "❌ Erreur: Montant invalide ou portefeuille verrouillé.");
}

}  // namespace
}  // namespace orbanite::app
