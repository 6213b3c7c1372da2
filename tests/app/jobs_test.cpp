/*
 * Drives the job slots with a launcher that records started jobs, so each test decides when a job
 * runs. A job goes from start_job or start_operation into a slot, launcher.run ends it, and
 * drain_ui_channel takes in that end and applies what the job posted to the app. Slots whose jobs
 * post also stay busy for a guard time, so a test must move the clock or call pass_repress_guard
 * before it expects such a slot to be free. The last tests check what closing a wallet resets and
 * what outlives it.
 */
#include "app/state/jobs.h"

#include <gtest/gtest.h>

#include "app/state/message_application.h"
#include "recording_launcher.h"

namespace orbanite::app {
namespace {

using testing::RecordingLauncher;
using testing::sample_keys;

class JobsTest : public ::testing::Test {
 protected:
  JobsTest() { app.tasks = &launcher; }
  // Declared before app, so it is destroyed after it: app.tasks points here for the whole life of
  // app.
  RecordingLauncher launcher;
  WalletApp app;
  GuiContext gui;
};

TEST_F(JobsTest, ASlotRunsOneJobAtATime) {
  EXPECT_TRUE(start_job(app, JobSlot::kTransfer, [] {}));
  EXPECT_FALSE(start_job(app, JobSlot::kTransfer, [] {}));  // the payment is still running
  EXPECT_TRUE(start_job(app, JobSlot::kBtcPayment, [] {}));  // another slot is free
  EXPECT_TRUE(app.jobs.busy(JobSlot::kTransfer));
  launcher.run(0);
  // kTransfer is a posting slot, so the end of its job alone does not free it; the guard has to
  // pass as well.
  testing::pass_repress_guard(app.jobs);
  EXPECT_FALSE(app.jobs.busy(JobSlot::kTransfer));
  drain_ui_channel(app, gui);
  EXPECT_FALSE(app.jobs[JobSlot::kTransfer]);  // its end was taken in
  EXPECT_TRUE(start_job(app, JobSlot::kTransfer, [] {}));
  // Two, not three: the press refused while the first job ran never reached the launcher.
  EXPECT_EQ(launcher.count(JobSlot::kTransfer), 2u);
}

// A job that posts ends at once (the loopback answers within a double
// click): a second press of its button inside the guard starts nothing, a
// press after it starts the next job. Other slots take a press again as
// soon as their job ended.
TEST_F(JobsTest, APostingSlotIgnoresASecondPressSoonAfterTheFirst) {
  // The slots read this variable by reference, so adding to it moves their clock without any
  // waiting.
  JobSlots::Clock::time_point at{};
  app.jobs.now = [&at] { return at; };
  const struct {
    JobSlot slot;
    bool posts;
  } cases[] = {
      {JobSlot::kDexOrder, true},     {JobSlot::kDexCancel, true},    {JobSlot::kDexLock, true},
      {JobSlot::kDexRefund, true},    {JobSlot::kTransfer, true},     {JobSlot::kBtcPayment, true},
      {JobSlot::kMessage, true},      {JobSlot::kNotary, true},       {JobSlot::kStake, true},
      {JobSlot::kUnstake, true},      {JobSlot::kBridge, true},       {JobSlot::kLotteryTicket, true},
      {JobSlot::kOnsPurchase, true},  {JobSlot::kL2Status, false},    {JobSlot::kDomainCheck, false},
      {JobSlot::kWalletRefresh, false}, {JobSlot::kVault, false},     {JobSlot::kQrFile, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.slot));
    const std::size_t before = launcher.started.size();
    ASSERT_TRUE(start_job(app, c.slot, [] {}));
    launcher.run(launcher.started.size() - 1);
    drain_ui_channel(app, gui);
    at += std::chrono::milliseconds(200);
    EXPECT_EQ(app.jobs.busy(c.slot), c.posts);
    // 200 ms is still inside the guard. A posting slot therefore refuses here and its count stays
    // 1, while another slot starts its second job.
    EXPECT_EQ(start_job(app, c.slot, [] {}), !c.posts);
    EXPECT_EQ(launcher.count(c.slot), c.posts ? 1u : 2u);
    launcher.run(launcher.started.size() - 1);
    drain_ui_channel(app, gui);
    at += kRepressGuard;
    EXPECT_FALSE(app.jobs.busy(c.slot));
    EXPECT_TRUE(start_job(app, c.slot, [] {}));
    // Counted from `before` because the launcher is shared by all rows. Posting: first and last
    // start, 2. Others: the start at 200 ms as well, 3.
    EXPECT_EQ(launcher.started.size() - before, c.posts ? 2u : 3u);
    launcher.run(launcher.started.size() - 1);
    drain_ui_channel(app, gui);
  }
}

TEST_F(JobsTest, NothingStartsWithoutALauncherOrAJob) {
  EXPECT_FALSE(start_job(app, JobSlot::kTransfer, Job{}));
  app.tasks = nullptr;
  EXPECT_FALSE(start_job(app, JobSlot::kTransfer, [] {}));
  // A launcher that turns the job down must leave the slot free, otherwise its button would stay
  // blocked by a job that never ran.
  launcher.accept = false;
  app.tasks = &launcher;
  EXPECT_FALSE(start_job(app, JobSlot::kTransfer, [] {}));
  EXPECT_FALSE(app.jobs.busy(JobSlot::kTransfer));
}

// One drain changes both the status line and the held index, here from 4 to 8.
TEST_F(JobsTest, AnOperationsOutcomeReachesTheStateAsOneMessage) {
  app.session.wallet_keys = sample_keys("A", 4);
  ASSERT_TRUE(start_operation(app, JobSlot::kTransfer, gui, [] {
    return ops::Outcome::success("✅ Transfert ORBA envoyé ! Nouvel index WOTS : 8", 8);
  }));
  launcher.run(0);
  drain_ui_channel(app, gui);
  EXPECT_EQ(app.status_line, "✅ Transfert ORBA envoyé ! Nouvel index WOTS : 8");
  EXPECT_EQ(app.session.wallet_keys->wots_index, 8u);
  testing::pass_repress_guard(app.jobs);
  EXPECT_FALSE(app.jobs.busy(JobSlot::kTransfer));
}

TEST_F(JobsTest, AnOutcomeOfAClosedWalletIsDropped) {
  app.session.wallet_keys = sample_keys("A", 4);
  ASSERT_TRUE(start_operation(app, JobSlot::kTransfer, gui, [] { return ops::Outcome::failure("❌ refusé", 9); }));
  // The order matters: wallet A is closed and B opened before the job runs. If the late outcome
  // were applied, its 9 would overwrite B's index 1.
  close_wallet(app);
  app.session.wallet_keys = sample_keys("B", 1);
  launcher.run(0);
  drain_ui_channel(app, gui);
  EXPECT_TRUE(app.status_line.empty());
  EXPECT_EQ(app.session.wallet_keys->wots_index, 1u);
}

TEST_F(JobsTest, LockReplacesTheWholeSession) {
  app.session.wallet_keys = sample_keys();
  app.session.send_recipient = "pq_orba_destinataire";
  app.session.send_amount = "12";
  // Set to something other than the default, so that the return to kOrba shows a real reset.
  app.session.send_asset = SendAsset::kBtc;
  app.session.swap_secrets.emplace("h", SecretString("secret"));
  close_wallet(app);
  EXPECT_TRUE(app.session.send_recipient.empty());
  EXPECT_TRUE(app.session.send_amount.empty());
  EXPECT_EQ(app.session.send_asset, SendAsset::kOrba);
  EXPECT_TRUE(app.session.swap_secrets.empty());
}

// The cursor is kept by wallet name outside the session. A new one after each reopening would let
// two spends of the same wallet run without sharing a lock.
TEST_F(JobsTest, OneKeyCursorPerWalletAcrossSessions) {
  const KeyCursorHandle first = key_cursor(app, "Principal");
  close_wallet(app);
  EXPECT_EQ(key_cursor(app, "Principal"), first);
  EXPECT_NE(key_cursor(app, "Voyage"), first);
}

}  // namespace
}  // namespace orbanite::app
