/*
 * Checks when a refresh may start and how its busy flag is raised and freed, without running any
 * job. The recording launcher keeps each accepted job and its end handle, and the tests play the
 * task's part by sending messages through the app's sender and marking that end. Nothing changes
 * on the screen's side until drain_ui_channel runs: it applies the waiting messages and frees the
 * flags of refreshes that have ended. A refresh is therefore followed in the order start, message,
 * end, drain, and several tests vary that order or leave a step out.
 */
#include "app/state/refresh.h"

#include <gtest/gtest.h>

#include "app/state/message_application.h"
#include "app/state/navigation.h"
#include "recording_launcher.h"
#include "tests/support/temp_data_dir.h"

namespace orbanite::app {
namespace {

using namespace std::chrono_literals;
using testing::RecordingLauncher;
using testing::sample_keys;

// Elapsed time is cut down to whole seconds and must exceed 14. So 14.999 s counts as 14 and is
// not due, while 15 s is the first value that is.
TEST(RefreshPeriod, PassesAfterMoreThanFourteenWholeSeconds) {
  const auto start = MonotonicClock::now();
  struct Case {
    MonotonicClock::duration elapsed;
    bool due;
  };
  const Case cases[] = {{0s, false}, {14s, false}, {14s + 999ms, false}, {15s, true}, {600s, true}};
  // With no earlier refresh there is nothing to wait for, so the first one is due at once.
  EXPECT_TRUE(refresh_period_elapsed(std::nullopt, start));
  for (const auto& c : cases) {
    EXPECT_EQ(refresh_period_elapsed(start, start + c.elapsed), c.due)
        << std::chrono::duration_cast<std::chrono::milliseconds>(c.elapsed).count();
  }
}

class RefreshTest : public ::testing::Test {
 protected:
  // The app keeps a plain pointer to the launcher, which is declared before it and so outlives it.
  RefreshTest() { app.tasks = &launcher; }
  orbanite::testing::TempDataDir data_dir;
  RecordingLauncher launcher;
  WalletApp app;
  GuiContext gui;
  // A fixed starting point: tests move time on by adding to it and never sleep.
  MonotonicClock::time_point now = MonotonicClock::now();
};

TEST_F(RefreshTest, PeriodicStepStartsTheBalanceRefreshOncePerPeriod) {
  app.session.wallet_keys = sample_keys();
  periodic_refresh(app, gui, now);
  periodic_refresh(app, gui, now + 5s);
  EXPECT_EQ(launcher.count(JobSlot::kWalletRefresh), 1u);
  EXPECT_TRUE(app.sync_busy);
  // The result clears the flag; the next period starts another.
  app.ui_sender.send(UiMessage::WalletRefreshed{});
  launcher.started.back().end->mark();
  drain_ui_channel(app, gui);
  EXPECT_FALSE(app.sync_busy);
  // Measured from the first start, not from the call at 5 s, which started nothing and must not
  // have pushed the period back.
  periodic_refresh(app, gui, now + 15s);
  EXPECT_EQ(launcher.count(JobSlot::kWalletRefresh), 2u);
}

TEST_F(RefreshTest, WithoutAWalletNothingStartsAndNoFlagIsRaised) {
  app.screen = Screen::Dex;
  periodic_refresh(app, gui, now);
  refresh_wallet(app, gui);
  refresh_history(app, gui);
  refresh_inbox(app, gui);
  refresh_dex(app, gui);
  EXPECT_TRUE(launcher.started.empty());
  EXPECT_FALSE(app.sync_busy || app.history_busy || app.inbox_busy || app.dex_busy);
}

// Nothing is drained or ended between the three rounds, so every flag stays up after the first.
// One start per slot also shows that the flags are separate: a running refresh of one kind does
// not hold back another.
TEST_F(RefreshTest, APendingFlagBlocksASecondRefreshOfItsKind) {
  app.session.wallet_keys = sample_keys();
  for (int i = 0; i < 3; ++i) {
    refresh_wallet(app, gui);
    refresh_history(app, gui);
    refresh_inbox(app, gui);
    refresh_dex(app, gui);
  }
  for (JobSlot slot : {JobSlot::kWalletRefresh, JobSlot::kHistory, JobSlot::kInbox, JobSlot::kDex}) {
    EXPECT_EQ(launcher.count(slot), 1u) << static_cast<int>(slot);
  }
}

// A refused start never marks an end, so a flag left raised here would have nothing to free it and
// would block that refresh from then on.
TEST_F(RefreshTest, AStartThatFailsLeavesTheFlagClear) {
  app.session.wallet_keys = sample_keys();
  launcher.accept = false;
  refresh_wallet(app, gui);
  refresh_history(app, gui);
  EXPECT_FALSE(app.sync_busy || app.history_busy);
}

TEST_F(RefreshTest, ARefreshThatEndsWithoutItsMessageFreesItsFlag) {
  app.session.wallet_keys = sample_keys();
  refresh_history(app, gui);
  ASSERT_TRUE(app.history_busy);
  // The history task reports a failure instead of its list, then ends.
  app.ui_sender.send(UiMessage::Failure{"Erreur JSON history offline"});
  drain_ui_channel(app, gui);
  EXPECT_TRUE(app.history_busy);  // still running as far as the frame knows
  // The failure text does not say which refresh it came from, so applying it cannot free a flag.
  // The end mark does, at the next drain.
  launcher.started.back().end->mark();
  drain_ui_channel(app, gui);
  EXPECT_FALSE(app.history_busy);
  EXPECT_EQ(app.status_line, "Erreur JSON history offline");
  refresh_history(app, gui);
  EXPECT_EQ(launcher.count(JobSlot::kHistory), 2u);
}

TEST_F(RefreshTest, AnEndSeenBeforeTheDrainNeverClearsANewerRefresh) {
  app.session.wallet_keys = sample_keys();
  refresh_wallet(app, gui);
  // The old refresh's result and end arrive; while the frame applies them an
  // unlock starts a new refresh, which must keep its flag.
  app.ui_sender.send(UiMessage::WalletRefreshed{});
  app.ui_sender.send(UiMessage::Unlocked{sample_keys("B")});
  // Both messages and the old end are in place before the single drain. Applying the unlock raises
  // the flag again for a second refresh whose own end is unmarked, so the old end must not be
  // taken for it.
  launcher.started.back().end->mark();
  drain_ui_channel(app, gui);
  EXPECT_EQ(launcher.count(JobSlot::kWalletRefresh), 2u);
  EXPECT_TRUE(app.sync_busy);
}

TEST_F(RefreshTest, ARefreshOfAClosedWalletKeepsItsFlagUntilItEndsButItsResultIsDropped) {
  app.session.wallet_keys = sample_keys("A");
  app.screen = Screen::Dex;
  // Copied before the wallet is locked, so the late result below arrives the way a pass from the
  // closed session would send it.
  const UiSender stale_sender = app.ui_sender;  // the one the pass was given
  refresh_dex(app, gui);
  for (const auto& entry : menu_entries()) {
    if (entry.label == "❌ Verrouiller") choose_menu_entry(app, entry, gui);
  }
  EXPECT_TRUE(app.dex_busy);  // no second pass beside the running one
  // Carries one order on purpose: an empty order book afterwards then proves the message was
  // dropped, not that it had nothing to show.
  stale_sender.send(UiMessage::DexLoaded{{Order{}}, {}, {}});
  launcher.started.back().end->mark();
  drain_ui_channel(app, gui);
  EXPECT_TRUE(app.session.order_book.empty());
  EXPECT_FALSE(app.dex_busy);
}

// No keys are set, so no pass starts and the flag stays down, yet the file is still merged. On a
// shared key the file wins (h1 goes from "ancien" to "s1"), new keys are added (h2), and keys held
// only in memory survive (h3).
TEST_F(RefreshTest, DexRefreshMergesTheSwapSecretsFileEvenWhileLocked) {
  data_dir.put_wallet_file("Principal_swap_secrets.json", R"({"h1":"s1","h2":"s2"})");
  app.session.swap_secrets["h1"] = SecretString("ancien");
  app.session.swap_secrets["h3"] = SecretString("s3");
  refresh_dex(app, gui);
  EXPECT_EQ(app.session.swap_secrets.at("h1").view(), "s1");
  EXPECT_EQ(app.session.swap_secrets.at("h2").view(), "s2");
  EXPECT_EQ(app.session.swap_secrets.at("h3").view(), "s3");
  EXPECT_FALSE(app.dex_busy);

  // An array, a value that is not a string and text that is not JSON: each leaves the three
  // secrets in place, and h9 is not added.
  for (const char* broken : {"[1,2]", "{\"h9\": 3}", "pas du json"}) {
    data_dir.put_wallet_file("Principal_swap_secrets.json", broken);
    refresh_dex(app, gui);
    EXPECT_EQ(app.session.swap_secrets.size(), 3u) << broken;
  }
}

}  // namespace
}  // namespace orbanite::app
