// The launcher's three refreshes, started as the interface starts them, run
// against the fake node and report on the UI channel.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "app/tasks/refresh_jobs.h"
#include "app/state/message_application.h"
#include "app/state/funds_view.h"
#include "app/state/lottery_actions.h"
#include "app/state/refresh.h"
#include "app/tasks/runtime_tasks.h"
#include "wallet/net/ons_directory.h"
#include "tests/support/fake_remote.h"
#include "tests/support/output_sealer.h"
#include "tests/support/temp_data_dir.h"

namespace orbanite::app {
namespace {

using namespace std::chrono_literals;
using orbanite::testing::FakeAnswer;
using orbanite::testing::FakeBlock;

// Runs real refresh jobs on a task runtime against a scripted node and price ticker, then checks
// what they report. The fixture serves a two-block chain paying one wallet, so the expected
// balances, inbox and history follow from it. Jobs run on the runtime's threads, so a test starts
// one, waits for the runtime to go idle and then drains the messages; checking earlier would race
// with the job. Three tests go through a WalletApp, whose fields change when its channel is
// drained. The other hands the jobs the fixture's own sender and inspects the raw messages.
class RefreshTasksTest : public orbanite::testing::TempDataDirTest {
 protected:
  void SetUp() override {
    orbanite::testing::use_fake_remote(remote);
    std::filesystem::create_directories(data_dir_.wallet_folder());
    // Both blocks pay this key, which comes from the same keys the jobs are given; outputs sealed
    // to another key would not count as the wallet's.
    const Bytes key = orbanite::testing::wallet_public_key(keys);
    FakeBlock first;
    first.height = 1;
    first.timestamp = 1'700'000'000;
    // 2'000'000'000 units are 2.0 coins at 1e9 units per coin, the L1 balance expected later. The
    // memo travels in the same transfer, and its text after "MSG:" is what the inbox shows.
    first.transaction = orbanite::testing::transfer(
        {orbanite::testing::value_output(key, "pq_orba_", 2'000'000'000, orbanite::testing::OutputSize::Compact),
         orbanite::testing::memo_output(key, "pq_orba_", "MSG:bonjour")});
    FakeBlock second;
    second.height = 2;
    second.is_l2 = true;
    second.micro_index = 1;
    second.timestamp = 1'700'000'100;
    // 500'000'000 units give the L2 balance of 0.5, kept apart from the 2.0 on L1.
    second.transaction = orbanite::testing::transfer(
        {orbanite::testing::value_output(key, "L2_ORBA_", 500'000'000, orbanite::testing::OutputSize::Compact)});
    remote.serve_chain({first, second});
    remote.on_ticker(FakeAnswer{200, R"({"price":"50000"})"});
    remote.on_node("GET", "/supply", FakeAnswer{200, "21000000"});
  }

  // Takes messages until the channel is empty and applies them to no state. A second call
  // therefore returns just what was sent since the first.
  std::vector<UiMessage> drain() {
    std::vector<UiMessage> sent;
    while (auto message = receiver.try_receive()) sent.push_back(std::move(*message));
    return sent;
  }

  orbanite::testing::FakeRemote remote;
  WalletKeys keys = orbanite::testing::sealer_wallet_keys(11);
  // Members are built in declaration order: the runtime must precede the launcher that is given
  // it, and the channel must precede the two references into its pair.
  TaskRuntime runtime{2};
  RuntimeTaskLauncher launcher{runtime};
  std::pair<UiSender, UiReceiver> channel = make_ui_channel();
  UiSender& sender = channel.first;
  UiReceiver& receiver = channel.second;
};

// The application's refresh hands the task the last BTC price it read: a
// failed ticker keeps it, in the price and the coin price. With none read,
// no price: the dashboard says so and the lottery sells no ticket.
TEST_F(RefreshTasksTest, AFailedTickerKeepsTheSessionsLastPriceOrNone) {
  // 1000 satoshis per coin at 50000 dollars per BTC is 1000 / 1e8 * 50000 = 0.5 dollars.
  remote.on_node("GET", "/info", FakeAnswer{200, R"({"blocks":2,"l2_blocks":1,"last_price_sats":1000})"});
  WalletApp app;
  app.tasks = &launcher;
  app.session.wallet_keys = keys.clone();
  const auto refresh = [&] {
    refresh_wallet(app, GuiContext());
    // A failed ASSERT leaves just this lambda: the drain is skipped, but the test body goes on to
    // its next checks.
    ASSERT_TRUE(runtime.wait_idle(20s));
    drain_ui_channel(app, GuiContext());
  };
  refresh();
  EXPECT_DOUBLE_EQ(app.btc_price_usd, 50000.0);
  EXPECT_DOUBLE_EQ(app.coin_price_usd, 1000 / 1e8 * 50000.0);

  remote.on_ticker(FakeAnswer{503, "panne"});
  // The node's rate doubles while the ticker fails, so the coin price must move to 1.0 dollar. A
  // price merely left over from the first refresh would stay at 0.5 and be caught.
  remote.on_node("GET", "/info", FakeAnswer{200, R"({"blocks":2,"l2_blocks":1,"last_price_sats":2000})"});
  refresh();
  EXPECT_DOUBLE_EQ(app.btc_price_usd, 50000.0);
  EXPECT_DOUBLE_EQ(app.coin_price_usd, 2000 / 1e8 * 50000.0) << "the node's new rate at the last BTC price";

  // A second application that has never read a price, refreshed while the ticker still answers
  // 503, has no earlier value to fall back on.
  WalletApp fresh;
  fresh.tasks = &launcher;
  fresh.session.wallet_keys = keys.clone();
  refresh_wallet(fresh, GuiContext());
  ASSERT_TRUE(runtime.wait_idle(20s));
  drain_ui_channel(fresh, GuiContext());
  EXPECT_FALSE(fresh.btc_price_usd > 0);
  EXPECT_FALSE(fresh.coin_price_usd > 0);
  const DashboardView view = dashboard_view(fresh);
  EXPECT_EQ(view.cards[3].price, "Prix : inconnu");
  EXPECT_EQ(view.cards[0].price, "Prix : inconnu");
  EXPECT_EQ(view.total, "$ inconnu") << "2.5 ORBA at no price";
  EXPECT_FALSE(lottery_ticket_price(fresh));
}

TEST_F(RefreshTasksTest, TheThreeRefreshesReportOnTheChannel) {
  auto refresh_end = std::make_shared<TaskEnd>();
  // The previous L1 and L2 balances are 0, so the 2.0 and 0.5 below must come from the chain; the
  // 12.0 has to come back unchanged.
  ASSERT_TRUE(launcher.start(JobSlot::kWalletRefresh, wallet_refresh_job(keys.clone(), PreviousBalances{0, 0, 12.0}, sender, GuiContext()), refresh_end));
  ASSERT_TRUE(runtime.wait_idle(20s));
  EXPECT_TRUE(refresh_end->ended());
  auto sent = drain();
  ASSERT_EQ(sent.size(), 1u);
  const auto* figures = sent[0].get_if<UiMessage::WalletRefreshed>();
  ASSERT_TRUE(figures);
  EXPECT_DOUBLE_EQ(figures->l1_balance, 2.0);
  EXPECT_DOUBLE_EQ(figures->l2_balance, 0.5);
  EXPECT_DOUBLE_EQ(figures->btc_balance_sats, 12.0) << "no /btc/balance: the previous value";
  EXPECT_DOUBLE_EQ(figures->btc_price_usd, 50000.0);
  EXPECT_EQ(figures->supply, 21'000'000u);
  // The L2 block carries height 2 but does not raise the chain height, which stays at the one L1
  // block.
  EXPECT_EQ(figures->chain_height, 1u);

  auto inbox_end = std::make_shared<TaskEnd>();
  auto history_end = std::make_shared<TaskEnd>();
  ASSERT_TRUE(launcher.start(JobSlot::kInbox, inbox_job(keys.clone(), sender, GuiContext()), inbox_end));
  // Waiting here before starting the history job fixes the message order: the inbox at index 0,
  // the two history passes at 1 and 2. Started together, the jobs could interleave.
  ASSERT_TRUE(runtime.wait_idle(20s));
  ASSERT_TRUE(launcher.start(JobSlot::kHistory, history_job(keys.clone(), sender, GuiContext()), history_end));
  ASSERT_TRUE(runtime.wait_idle(20s));
  EXPECT_TRUE(inbox_end->ended());
  EXPECT_TRUE(history_end->ended());
  sent = drain();
  ASSERT_EQ(sent.size(), 3u);
  const auto* inbox = sent[0].get_if<UiMessage::InboxLoaded>();
  ASSERT_TRUE(inbox);
  ASSERT_EQ(inbox->items.size(), 1u);
  EXPECT_EQ(inbox->items[0].content, "bonjour");
  // The chain-file pass already sees the list the refresh downloaded.
  for (int pass = 1; pass <= 2; ++pass) {
    const auto* history = sent[pass].get_if<UiMessage::HistoryLoaded>();
    ASSERT_TRUE(history) << pass;
    ASSERT_EQ(history->entries.size(), 2u) << pass;
    // The later transfer comes first: the L2 one is stamped 100 seconds after the L1 one.
    EXPECT_EQ(history->entries[0].network, "L2");
    EXPECT_EQ(history->entries[1].label, "Transfert (Disponible)");
  }
}

// The dashboard's balances ride into the refresh, so a node out of reach
// leaves them as they were instead of showing a funded wallet as empty.
TEST_F(RefreshTasksTest, TheDashboardKeepsItsBalancesWhenTheNodeIsOutOfReach) {
  // The seed's name leads to a loopback port where nothing listens, so connections fail at once.
  // The directory has to be set before it is fetched below.
  remote.set_directory({{"seed.orba", "127.0.0.1:" + std::to_string(orbanite::testing::closed_loopback_port()) + ":relay"}},
                       {{"seed.orba", remote.relay_public_key_hex()}});
  fetch_ons_directory();
  WalletApp app;
  app.tasks = &launcher;
  app.session.wallet_keys = keys.clone();
  // These differ from the 2.0 and 0.5 the served chain would give, so a refresh that did reach the
  // node would show up in the checks.
  app.session.l1_balance = 4.5;
  app.session.l2_balance = 1.25;
  app.session.btc_balance = 300;
  const GuiContext gui;
  refresh_wallet(app, gui);
  // The flag is up as soon as the refresh is started, and is checked again once the drain has
  // taken the result in.
  ASSERT_TRUE(app.sync_busy);
  ASSERT_TRUE(runtime.wait_idle(20s));
  drain_ui_channel(app, gui);
  EXPECT_FALSE(app.sync_busy);
  EXPECT_DOUBLE_EQ(app.session.l1_balance, 4.5);
  EXPECT_DOUBLE_EQ(app.session.l2_balance, 1.25);
  EXPECT_DOUBLE_EQ(app.session.btc_balance, 300);
}

// The DEX refresh runs one watchtower pass with the held keys, secrets and
// completed swaps; its DexLoaded fills the screen's lists and frees the flag.
TEST_F(RefreshTasksTest, TheDexRefreshRunsOneWatchtowerPass) {
  SwapContract done;
  // Both swaps name this wallet as seller, so both belong in its list; they differ just in their
  // hash.
  done.seller_orba_address = keys.orba_address;
  done.htlc_hash = std::string(64, 'a');
  SwapContract open = done;
  open.htlc_hash = std::string(64, 'b');
  remote.on_node("GET", "/pool", FakeAnswer{200, "[]"});
  remote.on_node("GET", "/swaps", FakeAnswer{200, write_swap_list({done, open})});
  WalletApp app;
  app.tasks = &launcher;
  app.session.wallet_keys = keys.clone();
  // Marks the first swap as completed before the refresh starts: it stays in the list of two, but
  // the pass must not ask for its secret.
  app.session.completed_swaps.insert(done.htlc_hash);
  const GuiContext gui;
  refresh_dex(app, gui);
  ASSERT_TRUE(app.dex_busy);
  ASSERT_TRUE(runtime.wait_idle(20s));
  drain_ui_channel(app, gui);
  EXPECT_FALSE(app.dex_busy);
  EXPECT_EQ(app.session.my_swaps.size(), 2u);
  std::vector<std::string> asked;
  for (const auto& request : remote.requests())
    if (request.path.starts_with("/htlc/")) asked.push_back(request.path);
  // Comparing the whole list catches a request for the completed swap as well as a second pass,
  // which would repeat the open swap's path.
  EXPECT_EQ(asked, (std::vector<std::string>{"/htlc/secret/" + open.htlc_hash}));
}

}  // namespace
}  // namespace orbanite::app
