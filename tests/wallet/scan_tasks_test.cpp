/*
 * Runs the wallet's refresh, inbox and history tasks on the test's own thread against a fake
 * remote and a temporary data folder, then checks the messages they send. Fake blocks carry
 * outputs sealed to the fixture's wallet or to a second one, and they reach the code either
 * through the remote's answers or as a ChainView passed straight to the balance and history
 * functions. Scan results persist in the wallet cache file and the synced chain in the chain file,
 * so several tests run a task twice and the order of the runs matters. The last test covers the
 * date and block label texts alone.
 */
#include "wallet/tasks/scan_tasks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "primitives/common/encoding.h"
#include "primitives/common/random.h"
#include "primitives/json/reader.h"
#include "primitives/ring/ring.h"
#include "tests/support/fake_remote.h"
#include "tests/support/output_sealer.h"
#include "tests/support/temp_data_dir.h"
#include "wallet/chain/block_cache.h"
#include "wallet/chain/chain_scan.h"
#include "wallet/files/wallet_cache_file.h"
#include "wallet/net/ons_directory.h"
#include "wallet/status/status_text.h"
#include "wallet/tasks/date_text.h"

namespace orbanite {
namespace {

using testing::FakeAnswer;
using testing::FakeBlock;
using testing::OutputSize;

// Flames in one whole coin. Outputs and WalletBalances count integer flames, while the refresh
// figures and history lines are doubles in whole coins: 3'500'000'000 flames shows as 3.5.
constexpr std::uint64_t kOrba = 1'000'000'000;

// Holds one wallet, one stranger and the fake remote for each test. Helpers build outputs and
// blocks, serve them, and run a task to collect its messages.
class ScanTasksTest : public testing::TempDataDirTest {
 protected:
  // The expected date texts are in UTC, so the zone is set before any task formats a date, and
  // tzset makes the C library take up the new TZ. The remote has to be in place before the first
  // task runs.
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    testing::use_fake_remote(remote);
    std::filesystem::create_directories(data_dir_.wallet_folder());
  }

  // The prefix decides the layer: "pq_orba_" counts on L1 and "L2_ORBA_" on L2, whichever kind of
  // block carries the output.
  TransactionOutput mine(std::string_view prefix, std::uint64_t amount) {
    return testing::value_output(public_key, prefix, amount, OutputSize::Compact);
  }
  // Seals the text as the whole payload, fields split by "|": the amount in flames, a second
  // field, then an optional memo such as "MSG:salut". This lets a test write payloads that a
  // normal payment would not have.
  TransactionOutput memo(std::string_view prefix, std::string_view text) {
    return testing::payload_output(public_key, prefix, text);
  }
  // Sealed to the other wallet's key, so this wallet must count nothing for it. It also fills
  // blocks that are there just to carry a spend.
  TransactionOutput stranger(std::uint64_t amount) {
    return testing::value_output(stranger_key, "pq_orba_", amount, OutputSize::Compact);
  }
  // Derived from the output's capsule and the wallet's secret key. Listing it in the spends of a
  // later block is what marks that output as spent, so a test must keep the output object it put
  // in the chain.
  std::string key_image(const TransactionOutput& output) const {
    return output_key_image(output.kyber_capsule, secret_key.view());
  }

  // Defaults to an L1 entry dated 14/11/2023 22:13 UTC. The micro index matters for L2 entries,
  // and spends takes key images, not outputs.
  static FakeBlock block(std::uint64_t height, std::vector<TransactionOutput> outputs, bool is_l2 = false,
                         std::uint64_t micro_index = 0, std::int64_t timestamp = 1'700'000'000,
                         std::vector<std::string> spends = {}) {
    FakeBlock b;
    b.height = height;
    b.is_l2 = is_l2;
    b.micro_index = micro_index;
    b.timestamp = timestamp;
    b.transaction = testing::transfer(std::move(outputs), std::move(spends));
    return b;
  }

  // Gives a view without any remote or sync. Each block is written as JSON and parsed back, so the
  // entries are built from parsed text as served ones would be.
  static ChainView view_of(const std::vector<FakeBlock>& blocks) {
    std::vector<BlockEntry> entries;
    for (const auto& b : blocks) entries.emplace_back(json::parse(testing::block_entry_json(b)).value());
    return ChainView().appended(std::move(entries));
  }

  // Serves the chain, with /info also carrying a price.
  void serve(const std::vector<FakeBlock>& blocks, std::uint64_t blocks_height, std::string extra_info = "") {
    // The height in /info is given apart from the list, so serve({}, 9) is a node at height 9 with
    // no entries. The L2 count is the highest micro index among the L2 blocks, or 0 without one.
    // The extra text is spliced in before the closing brace, so it must start with a comma.
    remote.serve_chain(blocks);
    std::uint64_t l2 = 0;
    for (const auto& b : blocks)
      if (b.is_l2) l2 = std::max(l2, b.micro_index);
    remote.on_node("GET", "/info",
                   FakeAnswer{200, R"({"blocks":)" + std::to_string(blocks_height) + R"(,"l2_blocks":)" +
                                       std::to_string(l2) + extra_info + "}"});
  }

  // Sets the bodies of the five sources beside the chain, each with status 200. The ONS and BTC
  // paths contain this wallet's addresses, so a request for another address would not match them.
  void answer_outside(std::string ticker, std::string ons, std::string btc, std::string supply, std::string jackpot) {
    remote.on_ticker(FakeAnswer{200, std::move(ticker)});
    remote.on_sequencer("GET", "/balance/" + keys.orba_address, FakeAnswer{200, std::move(ons)});
    remote.on_node("GET", "/btc/balance?address=" + keys.btc_address, FakeAnswer{200, std::move(btc)});
    remote.on_node("GET", "/supply", FakeAnswer{200, std::move(supply)});
    remote.on_node("GET", "/jackpot", FakeAnswer{200, std::move(jackpot)});
  }

  // Runs a task on this thread and gives what it sent.
  template <typename Task>
  std::vector<UiMessage> run(Task task) {
    // The task runs to its end before the channel is drained, so the loop can stop at the first
    // empty receive without missing a message. The repaint count restarts here and thus covers the
    // latest run alone.
    auto [sender, receiver] = make_ui_channel();
    repaints = 0;
    GuiContext gui([this] { ++repaints; });
    task(std::move(sender), gui);
    std::vector<UiMessage> sent;
    while (auto message = receiver.try_receive()) sent.push_back(std::move(*message));
    return sent;
  }

  // A refresh must send one WalletRefreshed and ask for one repaint. The checks here don't stop
  // the test: on a wrong message the caller gets default figures, and its own checks then fail
  // too.
  UiMessage::WalletRefreshed refresh(PreviousBalances previous = {}) {
    auto sent = run([&](UiSender s, GuiContext g) { refresh_wallet_task(keys, std::move(s), g, previous); });
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(repaints, 1);
    if (sent.empty() || !sent[0].get_if<UiMessage::WalletRefreshed>()) return {};
    return *sent[0].get_if<UiMessage::WalletRefreshed>();
  }

  testing::FakeRemote remote;
  // Members are initialised in the order they are declared, and the public and secret keys below
  // are computed from this one, so it has to stay above them.
  WalletKeys keys = testing::sealer_wallet_keys(3);
  Bytes public_key = testing::wallet_public_key(keys);
  SecretBytes secret_key = std::move(*hex_decode_secret(keys.kyber_secret_hex));
  Bytes stranger_key = testing::wallet_public_key(testing::sealer_wallet_keys(4));
  // Written by the GuiContext callback that run creates, which captures the fixture.
  int repaints = 0;
};

TEST_F(ScanTasksTest, RefreshSendsTheNineFigures) {
  const TransactionOutput spent = mine("pq_orba_", 7 * kOrba);
  // On L1 the wallet receives 2 and 7 coins, and block 3 spends the 7, which leaves 2. On L2 it
  // receives 3 in an L1 entry and 0.5 in a micro block, so 3.5. The stranger's outputs add
  // nothing.
  serve({block(1, {mine("pq_orba_", 2 * kOrba), stranger(9 * kOrba), spent}),
         block(2, {mine("L2_ORBA_", 3 * kOrba)}),  // an L2 address in an L1 entry counts on L2
         block(3, {stranger(1)}, false, 0, 1'700'000'000, {key_image(spent)}),
         block(4, {mine("L2_ORBA_", kOrba / 2)}, true, 1)},
        4, R"(,"last_price_sats":"250")");
  // The coin price is satoshis per coin times the BTC price: 250 / 1e8 * 97000.5, about 0.2425
  // USD. The ONS balance arrives in units of 1e-9, so 2500000000 reads as 2.5, while the BTC
  // balance stays in satoshis. The supply may have spaces around it, and the jackpot is the first
  // element of its array.
  answer_outside(R"({"price":"97000.5"})", R"({"balance":2500000000})", R"({"balance":1234})", " 42 ",
                 R"([1200,{}])");
  // Leaves a text in the status line so that the check below shows the refresh clears it; an
  // already empty status would prove nothing.
  set_status_text("x");
  const auto figures = refresh({0, 0, 55});
  EXPECT_DOUBLE_EQ(figures.l1_balance, 2.0);
  EXPECT_DOUBLE_EQ(figures.l2_balance, 3.5);
  EXPECT_DOUBLE_EQ(figures.btc_balance_sats, 1234);
  EXPECT_DOUBLE_EQ(figures.ons_balance, 2.5);
  EXPECT_DOUBLE_EQ(figures.coin_price_usd, 250 / 1e8 * 97000.5);
  EXPECT_DOUBLE_EQ(figures.btc_price_usd, 97000.5);
  EXPECT_EQ(figures.supply, 42u);
  EXPECT_EQ(figures.jackpot, 1200u);
  EXPECT_EQ(figures.chain_height, 4u);
  EXPECT_EQ(get_status_text(), "");
  // The cache now covers the list and holds the wallet's payloads.
  const WalletCache cache = load_wallet_cache("Principal");
  // Height 4 belongs to an L2 entry, which moves the micro index mark and not the height mark, so
  // the L1 mark stops at 3 though the tip is 4.
  EXPECT_EQ(cache.last_scanned_height, 3u);
  EXPECT_EQ(cache.last_scanned_micro_index, 1u);
  // The payloads of 2, 7, 3 and 0.5 coins. The spent 7 is kept too, since being spent is recorded
  // apart, by key image.
  EXPECT_EQ(cache.my_decrypted_payloads.size(), 4u);
  EXPECT_TRUE(cache.known_spent_key_images.contains(key_image(spent)));

  // A second run answers from the cache and gives the same balances.
  const auto again = refresh();
  EXPECT_DOUBLE_EQ(again.l1_balance, 2.0);
  EXPECT_DOUBLE_EQ(again.l2_balance, 3.5);
}

TEST_F(ScanTasksTest, RefreshFallbacksOfEachSource) {
  serve({}, 9);
  struct Case {
    const char* name;
    std::string ticker, info_extra, ons, btc, supply, jackpot;
    double btc_price, coin_price, ons_balance, btc_balance;
    std::uint64_t supply_value, jackpot_value;
  };
  // Each row mixes unrelated bad answers, so the name describes just one of them. A numeric BTC
  // price is refused where a string is read, and "1e3" gives 1000. The satoshi price is cut to an
  // integer (250.9 becomes 250) and 1e30 stops at the largest 64-bit value. A BTC body that isn't
  // JSON keeps the previous 77, but JSON without a numeric balance gives 0. The jackpot is a bare
  // number or the first number of a pair; "[1200]" alone gives 0.
  const Case cases[] = {
      {"price as a number", R"({"price":97000.5})", R"(,"last_price_sats":250.9)", R"({"balance":"2500000000"})",
       "{}", "[1]", "1200", 60000.0, 250 / 1e8 * 60000.0, 0.0, 0.0, 0, 1200},
      {"negative price", R"({"price":"abc"})", R"(,"last_price_sats":-3)", R"({"balance":-1})", "<html>", "-4",
       "[1200]", 60000.0, -1.0, 0.0, 77.0, 0, 0},
      {"missing price", "pas du json", "", R"({"balance":1.5})", R"({"balance":-2.5})", "1.5", "[\"1\",2]",
       60000.0, -1.0, 0.0, -2.5, 0, 0},
      {"huge price", R"({"price":"1e3"})", R"(,"last_price_sats":1e30)", "[]", R"({"balance":"1"})", "7",
       R"([5,6])", 1000.0, 18446744073709551615.0 / 1e8 * 1000.0, 0.0, 0.0, 7, 5},
  };
  for (const auto& c : cases) {
    // Replaces the /info answer for each row, as the satoshi price is part of that body and not of
    // the outside sources.
    remote.on_node("GET", "/info", FakeAnswer{200, R"({"blocks":9,"l2_blocks":0)" + c.info_extra + "}"});
    answer_outside(c.ticker, c.ons, c.btc, c.supply, c.jackpot);
    // 60,000 USD: the last price the session read.
    const auto figures = refresh({1, 2, 77, 60000.0});
    EXPECT_DOUBLE_EQ(figures.btc_price_usd, c.btc_price) << c.name;
    EXPECT_DOUBLE_EQ(figures.coin_price_usd, c.coin_price) << c.name;
    EXPECT_DOUBLE_EQ(figures.ons_balance, c.ons_balance) << c.name;
    EXPECT_DOUBLE_EQ(figures.btc_balance_sats, c.btc_balance) << c.name;
    EXPECT_EQ(figures.supply, c.supply_value) << c.name;
    EXPECT_EQ(figures.jackpot, c.jackpot_value) << c.name;
    EXPECT_EQ(figures.chain_height, 9u) << c.name;
    EXPECT_DOUBLE_EQ(figures.l1_balance, 0.0) << c.name << ": the node answered, the chain is empty";
  }
}

// A ticker that fails or gives no price (not finite, not above 0) leaves
// the session's last price, or none: never a made-up one, in the BTC price
// or in the coin price made from it.
TEST_F(ScanTasksTest, AFailedTickerGivesTheLastPriceReadOrNone) {
  serve({}, 9, R"(,"last_price_sats":250)");
  answer_outside("", "{}", "{}", "1", "1");
  // The previous price is used only when it is above 0, so both 0 and -1 mean none, and an unknown
  // price is reported as -1. With 250 satoshis per coin, a price of 39000 gives 0.0975 USD and
  // 41000 gives 0.1025.
  const struct {
    const char* name;
    FakeAnswer ticker;
    double previous, btc_price, coin_price;
  } cases[] = {
      {"read", {200, R"({"price":"41000"})"}, 0, 41000, 250 / 1e8 * 41000},
      {"read, a previous one aside", {200, R"({"price":"41000"})"}, 39000, 41000, 250 / 1e8 * 41000},
      {"down, none before", {503, "panne"}, 0, -1, -1},
      {"down, one before", {503, "panne"}, 39000, 39000, 250 / 1e8 * 39000},
      {"not json, one before", {200, "<html>"}, 39000, 39000, 250 / 1e8 * 39000},
      {"nan", {200, R"({"price":"nan"})"}, 0, -1, -1},
      {"infinite", {200, R"({"price":"inf"})"}, 39000, 39000, 250 / 1e8 * 39000},
      {"negative", {200, R"({"price":"-5"})"}, 0, -1, -1},
      {"zero", {200, R"({"price":"0"})"}, 0, -1, -1},
      {"a previous one that is none", {503, "panne"}, -1, -1, -1},
  };
  for (const auto& c : cases) {
    remote.on_ticker(c.ticker);
    PreviousBalances previous;
    previous.btc_price_usd = c.previous;
    const auto figures = refresh(previous);
    EXPECT_DOUBLE_EQ(figures.btc_price_usd, c.btc_price) << c.name;
    EXPECT_DOUBLE_EQ(figures.coin_price_usd, c.coin_price) << c.name;
  }
}

// With the node out of reach the balances it would have given are unknown:
// the dashboard keeps the L1, L2 and BTC balances it showed.
TEST_F(ScanTasksTest, AnUnreachableNodeKeepsThePreviousBalances) {
  // The chain file holds 5 coins for this wallet, yet the refresh must report the 4.5 passed in. A
  // result of 5 would mean the balance had been taken from the file despite the failed sync.
  data_dir_.put_wallet_file("Principal_chain.json", view_of({block(1, {mine("pq_orba_", 5 * kOrba)})}).to_json());
  remote.set_directory({{"seed.orba", "127.0.0.1:" + std::to_string(testing::closed_loopback_port()) + ":relay"}},
                       {{"seed.orba", remote.relay_public_key_hex()}});
  // The directory has to be fetched again after it changes, so that the wallet's node name leads
  // to the closed port and the connection itself fails, unlike a node that answers with an error.
  fetch_ons_directory();
  remote.on_ticker(FakeAnswer{500, "down"});
  const auto figures = refresh({4.5, 1.25, 300});
  EXPECT_DOUBLE_EQ(figures.l1_balance, 4.5);
  EXPECT_DOUBLE_EQ(figures.l2_balance, 1.25);
  EXPECT_DOUBLE_EQ(figures.btc_balance_sats, 300);
  // The previous balances passed in hold no ONS balance, supply, jackpot or height, so these fall
  // back to 0. Prices fall back to -1 instead, which can't be mistaken for a real price.
  EXPECT_DOUBLE_EQ(figures.ons_balance, 0.0);
  EXPECT_DOUBLE_EQ(figures.coin_price_usd, -1.0);
  EXPECT_DOUBLE_EQ(figures.btc_price_usd, -1.0);
  EXPECT_EQ(figures.supply, 0u);
  EXPECT_EQ(figures.jackpot, 0u);
  EXPECT_EQ(figures.chain_height, 0u);
}

TEST_F(ScanTasksTest, CoinbaseLikeOutputsWaitForThreeConfirmations) {
  const std::string coinbase = "COINBASE_" + keys.orba_address;
  // Just two of these outputs can ever count: the wallet's coinbase of 1.5 coins at height 100 and
  // its jackpot of 2 coins at height 0. The micro coinbase, the negative claim and the coinbase of
  // another address must add nothing at either tip. A leading plus sign in the amount is accepted.
  const ChainView view = view_of({block(100, {testing::clear_output(coinbase, "", "+1500000000")}),
                                  block(0, {testing::clear_output("JACKPOT_" + keys.orba_address, "", "2000000000")}),
                                  block(100, {testing::clear_output("MICRO_X", "MICRO_COINBASE_1", "1")}),
                                  block(100, {testing::clear_output(keys.orba_address, "HTLC_CLAIM", "-5")}),
                                  block(100, {testing::clear_output("COINBASE_someone", "", "900")})});
  struct Case {
    std::uint64_t tip;
    std::uint64_t l1;
  };
  // The coinbase at height 100 counts once the tip is 3 above it: at 102 the balance is the
  // jackpot's 2 coins, at 103 it is 3.5.
  for (const Case c : {Case{102, 2 * kOrba}, Case{103, 3'500'000'000}}) {
    const WalletBalances sums = balances_from_chain("Principal", view, c.tip, keys);
    EXPECT_EQ(sums.l1_flames, c.l1) << c.tip;
    EXPECT_EQ(sums.l2_flames, 0u);
  }
}

// The scans try every addressed output of an entry they are the first to
// cover, whatever they keep: a pass that keeps only L1 outputs, or a balance
// that skips spent ones, leaves the payloads for the other scans.
TEST_F(ScanTasksTest, AScanThatKeepsSomeOutputsStillCoversAllOfThem) {
  const TransactionOutput l2_payment = mine("L2_ORBA_", 4 * kOrba);
  const TransactionOutput spent = mine("pq_orba_", 6 * kOrba);
  const ChainView view = view_of({block(5, {mine("pq_orba_", kOrba), l2_payment, spent}),
                                  block(6, {stranger(1)}, false, 0, 1'700'000'100, {key_image(spent)})});
  // An L1-filtered pass, as the send pipeline makes one.
  WalletCache cache = load_wallet_cache("Principal");
  bool changed = false;
  std::uint64_t l1_seen = 0;
  // The callback is given a payload pointer that may be null, so it is tested before the output is
  // counted. The filter lives in the callback alone; the scan itself fills the cache with the L2
  // payload as well.
  scan_wallet_outputs(view, secret_key, cache, changed,
                      [&](const BlockEntry&, const OutputView& output, const std::string* payload) {
                        if (payload && output.stealth_address.starts_with("pq_orba_")) ++l1_seen;
                      });
  ASSERT_TRUE(save_wallet_cache_merged("Principal", cache));
  // The 1 coin output and the spent 6 coin one both count here, since this callback does not look
  // at spends.
  EXPECT_EQ(l1_seen, 2u);
  EXPECT_EQ(load_wallet_cache("Principal").last_scanned_height, 6u);

  // The saved cache already covers height 6, so these entries are not tried again. The 4 coins on
  // L2 can only come from the payload that the L1 pass stored, and a missing one would show here
  // as 0. The spent 6 coins drop out of L1.
  const WalletBalances sums = balances_from_chain("Principal", view, 10, keys);
  EXPECT_EQ(sums.l1_flames, kOrba);
  EXPECT_EQ(sums.l2_flames, 4 * kOrba);
  const auto history = history_from_blocks("Principal", view, 10, keys);
  std::vector<std::string> labels;
  for (const auto& line : history) labels.push_back(line.network + " " + line.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"L1 Transfert (Disponible)", "L2 Dépôt (Bridge L1 ➡ L2) 🌉 (Disponible)",
                                              "L1 Transfert (Dépensé)"}));
}

TEST_F(ScanTasksTest, InboxKeepsOnlyMemosNewestFirst) {
  // A memo needs an amount field of exactly "0" and a third field that starts with "MSG:" or
  // "POE:" in capitals. So "5", "00", a payload of two fields and "msg:" are all dropped, as is
  // the memo sealed to the stranger. An empty content is kept, and a "|" inside the content stays
  // part of it.
  serve({block(3,
               {memo("pq_orba_", "0|aa|MSG:salut"), memo("pq_orba_", "0|aa|POE:"), memo("L2_ORBA_", "0|aa|MSG:a|b"),
                memo("pq_orba_", "5|aa|MSG:non"), memo("pq_orba_", "00|aa|MSG:non"), memo("pq_orba_", "0|aa"),
                memo("pq_orba_", "0|aa|msg:non"), testing::memo_output(stranger_key, "pq_orba_", "MSG:autre")},
               false, 0, 1'700'000'000),
         block(9, {memo("pq_orba_", "0|bb|MSG:micro")}, true, 7, 1'700'000'500),
         block(10, {memo("pq_orba_", "0|cc|MSG:zero")}, false, 0, 0),
         block(11, {memo("pq_orba_", "0|dd|MSG:avant")}, false, 0, -20),
         block(12, {memo("pq_orba_", "0|ee|MSG:meme")}, false, 0, 1'700'000'000)},
        12);
  auto sent = run([&](UiSender s, GuiContext g) { scan_messages_task(keys, std::move(s), g); });
  ASSERT_EQ(sent.size(), 1u);
  const auto* inbox = sent[0].get_if<UiMessage::InboxLoaded>();
  ASSERT_TRUE(inbox);
  std::vector<std::string> lines;
  for (const auto& item : inbox->items)
    lines.push_back(item.block_label + "|" + item.network + "|" + item.kind + "|" + item.content + "|" +
                    item.date_text);
  // Sorted by timestamp, highest first. Items with equal timestamps stay in chain order, so block
  // 12 comes after the three memos of block 3, which has the same time. Timestamps of 0 and below
  // sort last and read as pending.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "MicroBloc #7|L1|MSG|micro|14/11/2023 22:21",
                       "Bloc #3|L1|MSG|salut|14/11/2023 22:13",
                       "Bloc #3|L1|POE||14/11/2023 22:13",
                       "Bloc #3|L2|MSG|a|b|14/11/2023 22:13",
                       "Bloc #12|L1|MSG|meme|14/11/2023 22:13",
                       "Bloc #10|L1|MSG|zero|En attente",
                       "Bloc #11|L1|MSG|avant|En attente",
                   }));
  EXPECT_EQ(repaints, 1);
}

// Without the node the inbox is read from the chain file, as the history
// is; with no file either it is empty.
TEST_F(ScanTasksTest, AFailedSyncReadsTheInboxFromTheChainFile) {
  // Runs the inbox task and reduces each item to its label and content, so the same check serves
  // for no file, a refused sync and an unreachable node.
  const auto inbox = [&] {
    auto sent = run([&](UiSender s, GuiContext g) { scan_messages_task(keys, std::move(s), g); });
    EXPECT_EQ(sent.size(), 1u);
    const auto* loaded = sent.empty() ? nullptr : sent[0].get_if<UiMessage::InboxLoaded>();
    EXPECT_TRUE(loaded);
    std::vector<std::string> contents;
    if (loaded)
      for (const auto& item : loaded->items) contents.push_back(item.block_label + "|" + item.content);
    return contents;
  };
  remote.on_node("GET", "/info", FakeAnswer{500, "panne"});
  EXPECT_TRUE(inbox().empty());

  data_dir_.put_wallet_file("Principal_chain.json",
                            view_of({block(4, {memo("pq_orba_", "0|aa|MSG:hors ligne")}, false, 0, 1'700'000'000),
                                     block(5, {memo("pq_orba_", "0|bb|MSG:encore")}, false, 0, 1'700'000'100)})
                                .to_json());
  EXPECT_EQ(inbox(), (std::vector<std::string>{"Bloc #5|encore", "Bloc #4|hors ligne"}));
  // The node out of reach altogether reads the file the same way.
  remote.set_directory({{"seed.orba", "127.0.0.1:" + std::to_string(testing::closed_loopback_port()) + ":relay"}},
                       {{"seed.orba", remote.relay_public_key_hex()}});
  fetch_ons_directory();
  EXPECT_EQ(inbox(), (std::vector<std::string>{"Bloc #5|encore", "Bloc #4|hors ligne"}));
}

TEST_F(ScanTasksTest, HistoryLinesByBlockKindStateAndNetwork) {
  const TransactionOutput spent = mine("pq_orba_", 2 * kOrba);
  // The transaction type is what turns an L2 output into a sequencer fee line, so it is set by
  // hand here; the block helper builds plain transfers only.
  Transaction micro = testing::transfer({mine("L2_ORBA_", kOrba / 4)});
  micro.tx_type = MicroCoinbase{};
  FakeBlock micro_block = block(8, {}, true, 7, 1'700'000'400);
  micro_block.transaction = micro;
  // Outputs are summed into one line when block, network, kind and state agree: the 1 and 2 coins
  // of block 5 make 3, while the spent 2 has its own line. That line keeps the date of the first
  // entry, 22:13 and not 22:18. An "L2_ORBA_" output is a bridge deposit in an L1 entry and a
  // transfer in an L2 one, so block 6 gives two lines.
  const ChainView view = view_of({
      block(5, {mine("pq_orba_", kOrba), spent, testing::clear_output("L2_STAKE_x", "L2_STAKE_LOCK", "5")}),
      block(5, {mine("pq_orba_", 2 * kOrba)}, false, 0, 1'700'000'300),  // same block, same line
      block(6, {mine("L2_ORBA_", 3 * kOrba)}, false, 0, 1'700'000'200),
      block(6, {mine("L2_ORBA_", 3 * kOrba)}, true, 0, 1'700'000'200),
      micro_block,
      block(7, {stranger(1)}, false, 0, 1'700'000'250, {key_image(spent)}),
      block(100, {testing::clear_output("COINBASE_" + keys.orba_address, "", "+1500000000"),
                  testing::clear_output("COINBASE_" + keys.orba_address, "SHARE_1", "1000000000"),
                  testing::clear_output("COINBASE_" + keys.orba_address, "", "12a"),
                  testing::clear_output("JACKPOT_" + keys.orba_address, "", "-5"),
                  testing::clear_output("COINBASE_other", "", "5")},
            false, 0, 1'700'000'500),
      block(0, {testing::clear_output("JACKPOT_" + keys.orba_address, "", "3000000000"),
                testing::clear_output(keys.orba_address, "HTLC_CLAIM", "4000000000"),
                memo("pq_orba_", "0|aa|MSG:rien")},
            false, 0, 0),
  });
  const auto lines = [&](std::uint64_t tip) {
    std::vector<std::string> texts;
    for (const auto& line : history_from_blocks("Principal", view, tip, keys))
      texts.push_back(line.network + "|" + line.block_text + "|" + line.label + "|" +
                      std::to_string(line.total_amount) + "|" + line.date_text);
    return texts;
  };
  // At tip 102 the rewards of block 100 have 2 confirmations and are left out altogether, not
  // shown as pending.
  const std::vector<std::string> young = lines(102);
  EXPECT_EQ(young, (std::vector<std::string>{
                       "L2|MicroBloc #7|Frais Séquenceur ⚡ (Disponible)|0.250000|14/11/2023 22:20",
                       "L2|Bloc #6|Dépôt (Bridge L1 ➡ L2) 🌉 (Disponible)|3.000000|14/11/2023 22:16",
                       "L2|Bloc #6|Transfert (Disponible)|3.000000|14/11/2023 22:16",
                       "L1|Bloc #5|Transfert (Disponible)|3.000000|14/11/2023 22:13",
                       "L1|Bloc #5|Transfert (Dépensé)|2.000000|14/11/2023 22:13",
                       "L1|Bloc #0|Jackpot gagné ! 🎰 (Disponible)|3.000000|En attente",
                       "L1|Bloc #0|Swap Atomique Réclamé ⚡ (Disponible)|4.000000|En attente",
                   }));
  const std::vector<std::string> mature = lines(103);
  // One more block adds the plain reward and the "SHARE_1" one, two lines because their labels
  // differ. The malformed "12a", the negative jackpot and the other address's coinbase still add
  // none. Both new lines come first, as block 100 has the latest timestamp.
  ASSERT_EQ(mature.size(), young.size() + 2);
  EXPECT_EQ(mature[0], "L1|Bloc #100|Récompense bloc + Frais ⛏ (Disponible)|1.500000|14/11/2023 22:21");
  EXPECT_EQ(mature[1], "L1|Bloc #100|Part de minage (P2Pool) ⛏ (Disponible)|1.000000|14/11/2023 22:21");
}

TEST_F(ScanTasksTest, HistorySendsTheChainFileListThenTheSyncedOne) {
  serve({block(1, {mine("pq_orba_", kOrba)}), block(2, {mine("pq_orba_", 2 * kOrba)})}, 2);
  auto sent = run([&](UiSender s, GuiContext g) { build_history_task(keys, std::move(s), g); });
  // The list read from the chain file goes out before the sync, so the user sees something at
  // once; here it is empty because no sync has written the file yet.
  ASSERT_EQ(sent.size(), 2u);
  ASSERT_TRUE(sent[0].get_if<UiMessage::HistoryLoaded>());
  EXPECT_TRUE(sent[0].get_if<UiMessage::HistoryLoaded>()->entries.empty()) << "no chain file yet";
  ASSERT_TRUE(sent[1].get_if<UiMessage::HistoryLoaded>());
  EXPECT_EQ(sent[1].get_if<UiMessage::HistoryLoaded>()->entries.size(), 2u);

  // A failed sync: the failure, then the chain-file list again.
  remote.on_node("GET", "/info", FakeAnswer{502, "hors ligne"});
  sent = run([&](UiSender s, GuiContext g) { build_history_task(keys, std::move(s), g); });
  ASSERT_EQ(sent.size(), 3u);
  ASSERT_TRUE(sent[1].get_if<UiMessage::Failure>());
  EXPECT_EQ(sent[1].get_if<UiMessage::Failure>()->text, "❌ Rejeté par le Nœud : hors ligne");
  ASSERT_TRUE(sent[2].get_if<UiMessage::HistoryLoaded>());
  // Both lists come from the chain file that the first run's sync wrote, so a failed sync must
  // leave that file as it was. They hold 2 entries, which also shows the comparison isn't between
  // two empty lists.
  EXPECT_EQ(sent[2].get_if<UiMessage::HistoryLoaded>()->entries, sent[0].get_if<UiMessage::HistoryLoaded>()->entries);
  EXPECT_EQ(sent[0].get_if<UiMessage::HistoryLoaded>()->entries.size(), 2u);
  EXPECT_EQ(repaints, 1);
}

// Outputs sealed to the wallet by someone hostile: an amount that the
// output's commitment does not back makes the output no one's, in the
// balance, the history, the inbox and the cache, while the honest outputs
// beside them count as before.
TEST_F(ScanTasksTest, AnAmountItsCommitmentDoesNotBackIsNoOnes) {
  TransactionOutput false_claim = testing::clear_output(keys.orba_address, "HTLC_CLAIM", "1000000000000");
  // The clear amount claims 1000 coins while the first word of the commitment is set to 1 coin, so
  // the two disagree.
  false_claim.lattice_commitment.t_vector[0] = kOrba;
  const std::vector<TransactionOutput> hostile = {
      testing::value_output_over(public_key, "pq_orba_", 1000 * kOrba, kOrba),
      testing::value_output_over(public_key, "L2_ORBA_", 1000 * kOrba, kOrba),
      memo("pq_orba_", "7000000000|aa"),          // no commitment at all
      memo("pq_orba_", "5000000000|aa|[1,2,3]"),  // a blinding of three words
      false_claim,
  };
  std::vector<TransactionOutput> outputs = hostile;
  outputs.push_back(testing::value_output(public_key, "pq_orba_", 3 * kOrba));
  outputs.push_back(mine("L2_ORBA_", 2 * kOrba));
  outputs.push_back(memo("pq_orba_", "0|aa|MSG:salut"));
  outputs.push_back(testing::clear_output(keys.orba_address, "HTLC_CLAIM", "4000000000"));
  serve({block(1, outputs)}, 5);
  answer_outside("{}", "{}", "{}", "0", "0");
  // The honest outputs give 3 + 4 = 7 coins on L1 and 2 on L2. The second run must agree, or a
  // refused output would have come back through the cache.
  for (int run_number = 0; run_number < 2; ++run_number) {  // the second from the cache
    const auto figures = refresh();
    EXPECT_DOUBLE_EQ(figures.l1_balance, 7.0) << run_number;
    EXPECT_DOUBLE_EQ(figures.l2_balance, 2.0) << run_number;
  }
  // The two honest payments and the memo. The claim of 4 coins is in the clear and has no sealed
  // payload to store.
  EXPECT_EQ(load_wallet_cache("Principal").my_decrypted_payloads.size(), 3u);

  std::vector<std::string> history;
  for (const auto& line : history_from_blocks("Principal", view_of({block(1, outputs)}), 5, keys))
    history.push_back(line.network + " " + line.label + " " + std::to_string(line.total_amount));
  std::sort(history.begin(), history.end());
  EXPECT_EQ(history, (std::vector<std::string>{"L1 Swap Atomique Réclamé ⚡ (Disponible) 4.000000",
                                               "L1 Transfert (Disponible) 3.000000",
                                               "L2 Dépôt (Bridge L1 ➡ L2) 🌉 (Disponible) 2.000000"}));
  auto sent = run([&](UiSender s, GuiContext g) { scan_messages_task(keys, std::move(s), g); });
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_TRUE(sent[0].get_if<UiMessage::InboxLoaded>());
  const auto& items = sent[0].get_if<UiMessage::InboxLoaded>()->items;
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].content, "salut");
}

// The check never refuses an honest output: real outputs of random amounts
// on both layers all count, to the flame.
TEST_F(ScanTasksTest, EveryHonestOutputCounts) {
  std::vector<FakeBlock> blocks;
  std::uint64_t l1 = 0, l2 = 0;
  for (std::uint64_t height = 1; height <= 8; ++height) {
    std::vector<TransactionOutput> outputs;
    for (int i = 0; i < 5; ++i) {
      std::uint64_t amount = 0;
      random_fill(std::span(reinterpret_cast<std::uint8_t*>(&amount), sizeof amount));
      // Brings the random value into 1 to 100,000 coins, in flames and never 0. Forty outputs
      // total at most 4e15 flames, far below the 64-bit limit, so the plain sums of the test can't
      // wrap.
      amount = amount % (100'000 * kOrba) + 1;
      // Spreads both layers over each block: at height 1 the outputs 2 of 0 to 4 go to L2, at
      // height 2 the outputs 1 and 4.
      const bool on_l2 = (height + i) % 3 == 0;
      (on_l2 ? l2 : l1) += amount;
      outputs.push_back(testing::value_output(public_key, on_l2 ? "L2_ORBA_" : "pq_orba_", amount));
    }
    blocks.push_back(block(height, std::move(outputs)));
  }
  const WalletBalances sums = balances_from_chain("Principal", view_of(blocks), 10, keys);
  EXPECT_EQ(sums.l1_flames, l1);
  EXPECT_EQ(sums.l2_flames, l2);
}

// Amounts the chain claims add up without wrapping: two outputs of 2^63
// flames on one layer make the largest balance, not 0.
TEST_F(ScanTasksTest, BalancesSaturateInsteadOfWrapping) {
  // Two of these would wrap to 0. The L2 outputs reach the limit in another way: 2^63 and 2^63 - 1
  // make exactly UINT64_MAX, and the last flame would then wrap it.
  const std::uint64_t half = std::uint64_t{1} << 63;
  const ChainView view = view_of({block(1, {mine("pq_orba_", half), mine("pq_orba_", half), mine("L2_ORBA_", half),
                                            mine("L2_ORBA_", half - 1), mine("L2_ORBA_", 1)})});
  const WalletBalances sums = balances_from_chain("Principal", view, 10, keys);
  EXPECT_EQ(sums.l1_flames, UINT64_MAX);
  EXPECT_EQ(sums.l2_flames, UINT64_MAX);
  const auto history = history_from_blocks("Principal", view, 10, keys);
  ASSERT_EQ(history.size(), 2u);
  // As a double, UINT64_MAX rounds to 2^64, so this expected value also matches a total that
  // stopped at the limit.
  for (const auto& line : history) EXPECT_DOUBLE_EQ(line.total_amount, 2.0 * static_cast<double>(half) / 1e9);
}

// The bare address is the wallet's only with the claim capsule; any other
// capsule there (a copy of a real output's above all) makes it no one's.
TEST_F(ScanTasksTest, ABareAddressOutputCountsOnlyWithTheClaimCapsule) {
  const TransactionOutput real = mine("pq_orba_", 5 * kOrba);
  std::vector<TransactionOutput> outputs = {real};
  // Of the five capsules just the exact "HTLC_CLAIM" counts. The copied one belongs to a real
  // output of 5 coins, the empty one names nothing, and the last two differ by a trailing
  // character or by case. The balance is thus 5 + 2 = 7 coins.
  for (const std::string& capsule : {std::string("HTLC_CLAIM"), real.kyber_capsule, std::string(),
                                     std::string("HTLC_CLAIM_"), std::string("htlc_claim")})
    outputs.push_back(testing::clear_output(keys.orba_address, capsule, "2000000000"));
  const ChainView view = view_of({block(1, outputs)});
  EXPECT_EQ(balances_from_chain("Principal", view, 10, keys).l1_flames, 7 * kOrba);
  std::vector<std::string> history;
  for (const auto& line : history_from_blocks("Principal", view, 10, keys))
    history.push_back(line.label + " " + std::to_string(line.total_amount));
  std::sort(history.begin(), history.end());
  EXPECT_EQ(history, (std::vector<std::string>{"Swap Atomique Réclamé ⚡ (Disponible) 2.000000",
                                               "Transfert (Disponible) 5.000000"}));
}

TEST(BlockDateText, PendingEpochAndCalendarEnd) {
  // This test doesn't use the fixture, so it sets the zone itself and does not depend on which
  // tests ran before it.
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(block_date_text(0), "En attente");
  EXPECT_EQ(block_date_text(-1), "En attente");
  EXPECT_EQ(block_date_text(1), "01/01/1970 00:00");
  EXPECT_EQ(block_date_text(1'700'000'000), "14/11/2023 22:13");
  // The last second that can be shown as a date. One second later the text falls back to the epoch
  // instead of failing.
  EXPECT_EQ(block_date_text(8'210'298'412'799), "31/12/262143 23:59");
  EXPECT_EQ(block_date_text(8'210'298'412'800), "01/01/1970 00:00");
  EXPECT_EQ(block_label_text(true, 7, 3), "MicroBloc #7");
  // A micro index of 0 gives the plain block label even on L2, so the number shown is then the
  // block height.
  EXPECT_EQ(block_label_text(true, 0, 3), "Bloc #3");
  EXPECT_EQ(block_label_text(false, 7, 3), "Bloc #3");
}

}  // namespace
}  // namespace orbanite
