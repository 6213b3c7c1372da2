// The lottery screen: the figures it shows, the checks before a purchase
// starts, the button waiting for the running purchase, what its result
// changes, and the screen drawn headless.
#include <gtest/gtest.h>

#include <limits>

#include "app/state/jobs.h"
#include "app/state/lottery_actions.h"
#include "app/state/message_application.h"
#include "headless_gui.h"
#include "recording_launcher.h"
#include "tests/support/temp_data_dir.h"

namespace orbanite::app {
namespace {

using testing::RecordingLauncher;
using testing::sample_keys;

class LotteryScreenTest : public ::testing::Test {
 protected:
  // app is the last member and so the first destroyed, which keeps the launcher it points to alive
  // throughout.
  LotteryScreenTest() {
    app.tasks = &launcher;
    app.screen = Screen::Lottery;
  }
  orbanite::testing::TempDataDir data_dir;
  RecordingLauncher launcher;
  GuiContext gui;
  WalletApp app;
};

// A draw falls on every tenth block, at two minutes a block. Height 1234 is 4 past the last draw,
// leaving 6 blocks or 12 minutes; on a draw height such as 1240 the countdown is a full 10, not 0.
// Prices are shown with all nine decimals: 2'000'000'000 units are 2.000000000 ORBA.
TEST(LotteryFigures, CountdownAndPrice) {
  EXPECT_EQ(blocks_to_next_draw(1234), 6u);
  EXPECT_EQ(minutes_to_next_draw(1234), 12u);
  EXPECT_EQ(blocks_to_next_draw(1240), 10u);
  EXPECT_EQ(minutes_to_next_draw(1240), 20u);
  EXPECT_EQ(blocks_to_next_draw(0), 10u);
  EXPECT_EQ(ticket_price_text(Amount::from_units(2'000'000'000)), "2.000000000 ORBA");
  EXPECT_EQ(ticket_price_text(Amount::from_units(3'333'333'333)), "3.333333333 ORBA");
}

// Each refused row breaks just one condition, so its text points to that check. At a coin price of
// 0.05 the ticket costs 2 ORBA: 1.999 is too little and 2.0 suffices.
TEST_F(LotteryScreenTest, ChecksBeforeThePurchaseStarts) {
  // Every ordered comparison with NaN is false, so a test such as price <= 0 alone would let it
  // through.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    bool unlocked;
    double coin_price_usd;
    double l1_balance;
    const char* status;
    bool starts;
  } cases[] = {
      {false, 0.05, 100, "❌ Portefeuille non déverrouillé.", false},
      // No coin price known: no ticket at a guessed 10 ORBA.
      {true, 0.0, 100,
       "❌ Cours de l'ORBA inconnu : le prix du ticket ne peut pas être calculé. Réessayez après l'actualisation.",
       false},
      {true, nan, 100,
       "❌ Cours de l'ORBA inconnu : le prix du ticket ne peut pas être calculé. Réessayez après l'actualisation.",
       false},
      {true, 0.05, 1.999, "❌ Solde L1 insuffisant. Requis : 2.000 ORBA", false},
      {true, 0.05, 2.0, "Création du ticket quantique en cours...", true},  // equal is enough
  };
  for (const auto& c : cases) {
    WalletApp fresh;
    fresh.tasks = &launcher;
    // The launcher is shared by the rows, so its record is emptied to make the count below belong
    // to this row alone.
    launcher.started.clear();
    if (c.unlocked) fresh.session.wallet_keys = sample_keys();
    fresh.coin_price_usd = c.coin_price_usd;
    fresh.session.l1_balance = c.l1_balance;
    submit_lottery_ticket(fresh, gui);
    EXPECT_EQ(fresh.status_line, c.status) << c.coin_price_usd << " " << c.l1_balance;
    EXPECT_EQ(launcher.count(JobSlot::kLotteryTicket), c.starts ? 1u : 0u) << c.status;
  }
}

TEST_F(LotteryScreenTest, TheButtonWaitsForTheRunningPurchase) {
  app.session.wallet_keys = sample_keys();
  app.coin_price_usd = 0.05;
  // Well above the 2 ORBA a ticket costs at this price, so only the busy slot can stop the second
  // press.
  app.session.l1_balance = 10;
  submit_lottery_ticket(app, gui);
  ASSERT_EQ(launcher.count(JobSlot::kLotteryTicket), 1u);
  app.status_line = "⏳ en cours";
  submit_lottery_ticket(app, gui);  // a second press while the first runs
  EXPECT_EQ(launcher.count(JobSlot::kLotteryTicket), 1u);
  EXPECT_EQ(app.status_line, "⏳ en cours");
  launcher.started[0].end->mark();  // its result is in; the slot frees at the next drain
  drain_ui_channel(app, gui);
  // The ticket slot also keeps its guard after the job has ended, so the guard must pass before
  // the third press can start anything.
  testing::pass_repress_guard(app.jobs);
  submit_lottery_ticket(app, gui);
  EXPECT_EQ(launcher.count(JobSlot::kLotteryTicket), 2u);
}

// Messages are applied directly, without a job. Success moves the index from 5 to 6; the failure
// brings no index, so only the status line changes.
TEST_F(LotteryScreenTest, TheResultShowsAndMovesTheHeldIndex) {
  app.session.wallet_keys = sample_keys("adresse-A", 5);
  apply_message(app, UiMessage::Success{"✅ Ticket de loto acheté ! (Nouvel index : 6)", 6}, gui);
  EXPECT_EQ(app.status_line, "✅ Ticket de loto acheté ! (Nouvel index : 6)");
  EXPECT_EQ(app.session.wallet_keys->wots_index, 6u);
  apply_message(app, UiMessage::Failure{"❌ Fonds insuffisants. Besoin : 2.000001000 ORBA", std::nullopt}, gui);
  EXPECT_EQ(app.status_line, "❌ Fonds insuffisants. Besoin : 2.000001000 ORBA");
  EXPECT_EQ(app.session.wallet_keys->wots_index, 6u);
}

// Twenty-four combinations, three frames each, in one toolkit context. The price 0.0 draws the
// screen while the coin price is unknown.
TEST_F(LotteryScreenTest, DrawsInEveryState) {
  testing::HeadlessGui headless;
  for (bool unlocked : {false, true}) {
    for (double price : {0.0, 0.05, 1e-9}) {
      for (bool dark : {true, false}) {
        for (float width : {320.0f, 400.0f}) {
          SCOPED_TRACE(::testing::Message() << unlocked << " " << price << " " << dark << " " << width);
          // A new app for each combination, so no slot or text carries over; only the launcher and
          // the toolkit context are shared.
          WalletApp state;
          state.tasks = &launcher;
          state.screen = Screen::Lottery;
          state.dark_mode = dark;
          if (unlocked) state.session.wallet_keys = sample_keys();
          state.coin_price_usd = price;
          state.jackpot = 123'456'789'012;
          // Gives the countdown a middle value, 6 blocks and 12 minutes.
          state.chain_height = 1234;
          state.session.l1_balance = 3;
          state.status_line = unlocked ? "✅ Ticket de loto acheté ! (Nouvel index : 6) %s ##x" : "❌ Solde %n";
          if (unlocked) submit_lottery_ticket(state, gui);  // a purchase running: the button waits
          // A broken toolkit invariant arrives as an exception, which ends the test here, since
          // further frames would say little.
          for (int frame = 0; frame < 3; ++frame) ASSERT_NO_THROW(headless.frame(state, width, width == 320 ? 480 : 800));
          EXPECT_TRUE(headless.checker.clashes.empty());
          // Clashes add up across frames, so they are dropped here to report each combination on
          // its own.
          headless.checker.clashes.clear();
        }
      }
    }
  }
}

}  // namespace
}  // namespace orbanite::app
