/*
 * Drives job slots and the UI channel through one cycle: start_job or start_operation hands work
 * to a recording launcher, run() executes it when the test asks, and drain_ui_channel applies what
 * it sent. The pause between start and run lets a case close the wallet in the middle. Every case
 * uses one fixture whose constructor attaches the launcher, since a start without one is refused.
 * The last two cases check what close_wallet resets and what outlives it.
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
  RecordingLauncher launcher;
  WalletApp app;
  GuiContext gui;
};

TEST_F(JobsTest, ASlotRunsOneJobAtATime) {
  EXPECT_TRUE(start_job(app, JobSlot::kTransfer, [] {}));
  EXPECT_FALSE(start_job(app, JobSlot::kTransfer, [] {}));  // the payment is still running
  EXPECT_TRUE(start_job(app, JobSlot::kBtcPayment, [] {}));  // another slot is free
  EXPECT_TRUE(app.jobs.busy(JobSlot::kTransfer));
  // Once the work has ended busy() is already false; the slot's own entry is checked after the
  // drain, which takes that end in.
  launcher.run(0);
  EXPECT_FALSE(app.jobs.busy(JobSlot::kTransfer));
  drain_ui_channel(app, gui);
  EXPECT_FALSE(app.jobs[JobSlot::kTransfer]);  // its end was taken in
  EXPECT_TRUE(start_job(app, JobSlot::kTransfer, [] {}));
  EXPECT_EQ(launcher.count(JobSlot::kTransfer), 2u);
}

// All three refusals (an empty job, no launcher, a launcher that declines) must leave the slot
// free, or its button would stay blocked by a task that does not exist.
TEST_F(JobsTest, NothingStartsWithoutALauncherOrAJob) {
  EXPECT_FALSE(start_job(app, JobSlot::kTransfer, Job{}));
  app.tasks = nullptr;
  EXPECT_FALSE(start_job(app, JobSlot::kTransfer, [] {}));
  launcher.accept = false;
  app.tasks = &launcher;
  EXPECT_FALSE(start_job(app, JobSlot::kTransfer, [] {}));
  EXPECT_FALSE(app.jobs.busy(JobSlot::kTransfer));
}

TEST_F(JobsTest, AnOperationsOutcomeReachesTheStateAsOneMessage) {
  app.session.wallet_keys = sample_keys("A", 4);
  ASSERT_TRUE(start_operation(app, JobSlot::kTransfer, gui, [] {
    return ops::Outcome::success("✅ Transfert ORBA envoyé ! Nouvel index WOTS : 8", 8);
  }));
  launcher.run(0);
  drain_ui_channel(app, gui);
  EXPECT_EQ(app.status_line, "✅ Transfert ORBA envoyé ! Nouvel index WOTS : 8");
  // The held index moves from 4 to 8 through the outcome's second field, not through the number in
  // the text.
  EXPECT_EQ(app.session.wallet_keys->wots_index, 8u);
  EXPECT_FALSE(app.jobs.busy(JobSlot::kTransfer));
}

TEST_F(JobsTest, AnOutcomeOfAClosedWalletIsDropped) {
  app.session.wallet_keys = sample_keys("A", 4);
  ASSERT_TRUE(start_operation(app, JobSlot::kTransfer, gui, [] { return ops::Outcome::failure("❌ refusé", 9); }));
  // The wallet changes between start and run. Applied to the new session, the late outcome would
  // push wallet B's index from 1 to 9 and show an error for a payment B did not make.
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
  // kBtc is chosen because kOrba is the value a new session has; starting from kOrba would prove
  // nothing.
  app.session.send_asset = SendAsset::kBtc;
  app.session.swap_secrets.emplace("h", SecretString("secret"));
  close_wallet(app);
  EXPECT_TRUE(app.session.send_recipient.empty());
  EXPECT_TRUE(app.session.send_amount.empty());
  EXPECT_EQ(app.session.send_asset, SendAsset::kOrba);
  EXPECT_TRUE(app.session.swap_secrets.empty());
}

TEST_F(JobsTest, OneKeyCursorPerWalletAcrossSessions) {
  // A cursor replaced on closing would let work begun before the lock and work after reopening
  // pick keys of the same wallet independently.
  const KeyCursorHandle first = key_cursor(app, "Principal");
  close_wallet(app);
  EXPECT_EQ(key_cursor(app, "Principal"), first);
  EXPECT_NE(key_cursor(app, "Voyage"), first);
}

}  // namespace
}  // namespace orbanite::app
