// The DEX screen's actions: the order entry's checks before a task starts,
// the buy order's secret on disk before its order leaves, the part the
// wallet plays in each swap, the lock buttons that lock once, and what each
// task's result changes.
#include "app/state/dex_actions.h"

#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "app/qr/payment_uri.h"
#include "app/state/message_application.h"
#include "app/texts/dex_texts.h"
#include "primitives/common/encoding.h"
#include "primitives/common/hash.h"
#include "recording_launcher.h"
#include "tests/support/fake_remote.h"
#include "tests/support/temp_data_dir.h"
#include "wallet/files/swap_secrets_file.h"

namespace orbanite::app {
namespace {

using orbanite::testing::FakeAnswer;
using orbanite::testing::FakeRemote;
using orbanite::testing::RemoteRole;
using testing::RecordingLauncher;
using testing::sample_keys;

// A bare file name: wallet_file() takes it to read the content, and wallet_folder() is joined with
// it where a test needs the path. The code under test has to arrive at the same name by itself,
// since no test passes it in, except the one that calls save_swap_secrets directly.
constexpr std::string_view kSecretsFile = "Principal_swap_secrets.json";

// Jobs are recorded by the launcher and run only when a test says so, which lets a test look at
// the state between the press of a button and the job's result. The order side is left at
// WalletApp's default, and the buy tests on this app count on that default being a buy.
class DexActionsTest : public orbanite::testing::TempDataDirTest {
 protected:
  DexActionsTest() {
    app.tasks = &launcher;
    app.session.wallet_keys = sample_keys("orba-moi");
    app.session.order_amount_input = "2.5";
    app.session.order_price_input = "1000";
  }

  // A file that is missing or can't be parsed gives an empty map here, so a count of zero does not
  // tell the two apart. Tests that care about the difference compare the file's text instead.
  SwapSecrets file_secrets() const {
    auto read = read_swap_secrets(data_dir_.wallet_file(std::string(kSecretsFile)));
    return read ? std::move(read.value()) : SwapSecrets{};
  }

  // Runs the last job started and applies its result, as the frame would,
  // once the repress guard has passed.
  void finish_last_job() {
    // Needs at least one started job: on an empty list the unsigned subtraction would wrap to a
    // huge index. The order matters too, because the drain can only apply a result that the run
    // has already posted, and the guard is passed last so that the next press is judged on the
    // state alone.
    launcher.run(launcher.started.size() - 1);
    drain_ui_channel(app, gui);
    testing::pass_repress_guard(app.jobs);
  }

  // Declared before the app, which keeps a plain pointer to it in app.tasks, so the launcher is
  // destroyed after the app.
  RecordingLauncher launcher;
  WalletApp app;
  GuiContext gui;
};

// The launcher is shared by the cases while each has a new WalletApp, so a job started by one case
// would make the later ones fail as well.
TEST_F(DexActionsTest, OrderEntryRefusalsStartNothing) {
  struct Case {
    const char* name;
    bool keys;
    DexSide side;
    std::string amount, price;
    double l1, l2;
    std::string status;
  };
  // Each row leaves one reason to refuse. The empty price comes with 9 + 9 ORBA, enough for the
  // sale of 1, so the balance can't be the cause; the last row has valid fields but 4 + 5 = 9 ORBA
  // for a sale of 10. A missing wallet gives the same text as unreadable fields.
  const Case cases[] = {
      {"decimal comma", true, DexSide::kBuy, "1,5", "10", 0, 0, std::string(texts::kInvalidOrderFields)},
      {"spaces", true, DexSide::kBuy, " 1", "10", 0, 0, std::string(texts::kInvalidOrderFields)},
      {"empty price", true, DexSide::kSell, "1", "", 9, 9, std::string(texts::kInvalidOrderFields)},
      {"no wallet", false, DexSide::kBuy, "1", "10", 0, 0, std::string(texts::kInvalidOrderFields)},
      {"sell beyond both balances", true, DexSide::kSell, "10", "10", 4, 5,
       "❌ Solde ORBA insuffisant. Requis : 10.000 ORBA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WalletApp entry;
    entry.tasks = &launcher;
    if (c.keys) entry.session.wallet_keys = sample_keys("orba-moi");
    entry.session.dex_side = c.side;
    entry.session.order_amount_input = c.amount;
    entry.session.order_price_input = c.price;
    entry.session.l1_balance = c.l1;
    entry.session.l2_balance = c.l2;
    submit_order(entry, gui);
    EXPECT_EQ(entry.status_line, c.status);
    EXPECT_TRUE(launcher.started.empty());
    EXPECT_TRUE(entry.session.swap_secrets.empty());
  }
  // wallet_file() gives an empty text when there is no file, so this one check after the loop
  // shows that no refused order left a secret behind.
  EXPECT_EQ(data_dir_.wallet_file(std::string(kSecretsFile)), "");
}

// An order of nothing never leaves, on either side, and draws no secret:
// the amount must be worth a flame and the price a whole satoshi.
TEST_F(DexActionsTest, OrdersOfNothingAreRefusedBeforeASecret) {
  const std::string amount_refused(texts::kOrderAmountNotPositive);
  const std::string price_refused(texts::kOrderPriceTooLow);
  struct Case {
    std::string amount, price, status;
  };
  // One ORBA is 1,000,000,000 flames, so 1e-10 is a tenth of a flame and rounds to nothing. 1e30
  // is a finite number but its flames exceed 64 bits, hence a text of its own, while infinity is
  // refused like zero. A price of 1e20 is above the 64-bit limit of about 1.8e19 and counts as an
  // invalid field.
  const Case cases[] = {
      {"0", "10", amount_refused},
      {"-0", "10", amount_refused},
      {"-1", "10", amount_refused},
      {"nan", "10", amount_refused},
      {"inf", "10", amount_refused},
      {"-inf", "10", amount_refused},
      {"1e-10", "10", amount_refused},  // less than half a flame
      {"1e400", "10", amount_refused},  // read as infinity
      {"1e30", "10", "❌ Montant trop grand."},
      {"1", "0", price_refused},
      {"1", "-5", price_refused},
      {"1", "nan", price_refused},
      {"1", "inf", price_refused},
      {"1", "-inf", price_refused},
      {"1", "0.99", price_refused},  // the body keeps whole satoshis only
      {"1", "1e20", std::string(texts::kInvalidOrderFields)},
  };
  for (const DexSide side : {DexSide::kBuy, DexSide::kSell}) {
    for (const Case& c : cases) {
      SCOPED_TRACE((side == DexSide::kBuy ? "buy " : "sell ") + c.amount + " @ " + c.price);
      WalletApp entry;
      entry.tasks = &launcher;
      entry.session.wallet_keys = sample_keys("orba-moi");
      entry.session.dex_side = side;
      entry.session.order_amount_input = c.amount;
      entry.session.order_price_input = c.price;
      // Large enough that a sale is not refused for its balance before the check under test is
      // reached; 1e30 is still far above it, and must get the text about its size.
      entry.session.l1_balance = 1e12;
      submit_order(entry, gui);
      EXPECT_EQ(entry.status_line, c.status);
      EXPECT_TRUE(launcher.started.empty());
      EXPECT_TRUE(entry.session.swap_secrets.empty());
    }
  }
  EXPECT_EQ(data_dir_.wallet_file(std::string(kSecretsFile)), "");
}

TEST_F(DexActionsTest, OrdersThatPassTheChecks) {
  struct Case {
    const char* name;
    DexSide side;
    std::string amount;
    double l1, l2;
    bool secret;
  };
  // The sale of 9 equals 4 + 5 exactly, so the limit itself is allowed. A buy is not weighed
  // against the ORBA balances, which is why zero is enough for it, and 1e-9 is the smallest whole
  // amount, one flame.
  const Case cases[] = {
      {"sell within both balances", DexSide::kSell, "9", 4, 5, false},
      {"buy with no balance", DexSide::kBuy, "1000", 0, 0, true},
      {"buy of one flame", DexSide::kBuy, "1e-9", 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A launcher for each case, because the counts below are exact and the order of the previous
    // case would add to them.
    RecordingLauncher own;
    WalletApp entry;
    entry.tasks = &own;
    entry.session.wallet_keys = sample_keys("orba-moi");
    entry.session.dex_side = c.side;
    entry.session.order_amount_input = c.amount;
    entry.session.order_price_input = "10";
    entry.session.l1_balance = c.l1;
    entry.session.l2_balance = c.l2;
    // The file outlives the case: the count before is 0 for the sale, 0 for the first buy and 1
    // for the second, so the expected size has to be relative.
    const std::size_t kept_before = file_secrets().size();
    submit_order(entry, gui);
    EXPECT_EQ(entry.status_line, texts::kSendingOrder);
    EXPECT_EQ(own.count(JobSlot::kDexOrder), 1u);
    // Each buy adds its pair to the file, next to those it held.
    EXPECT_EQ(file_secrets().size(), kept_before + (c.secret ? 1u : 0u));
    // The session of a new WalletApp starts empty, yet after the second buy it holds 2 pairs:
    // saving brings the file's earlier pairs into the map. A sale leaves the session's map at 0,
    // whatever the file holds.
    EXPECT_EQ(entry.session.swap_secrets.size(), c.secret ? kept_before + 1u : 0u);
    // The button waits for the order on its way.
    EXPECT_FALSE(order_submit_enabled(entry));
    submit_order(entry, gui);
    EXPECT_EQ(own.started.size(), 1u);
  }
}

TEST_F(DexActionsTest, DrawnSecretIsHexWithItsSha256AsHash) {
  const NewSwapSecret drawn = draw_swap_secret();
  ASSERT_EQ(drawn.secret.size(), 64u);
  ASSERT_EQ(drawn.htlc_hash.size(), 64u);
  EXPECT_TRUE(is_hex(drawn.secret.view()));
  // Comparing the secret with its own lowercased copy fails on a single uppercase digit, whether
  // or not is_hex accepts one. The cast to unsigned char is needed because std::tolower is
  // undefined for negative values.
  EXPECT_EQ(drawn.secret.str(), [&] {
    std::string lower = drawn.secret.str();
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return lower;
  }());
  // The hash is taken over the 32 decoded bytes, not over the 64 characters of text. Hashing the
  // text would give another value, and the secret would then not open a lock made with this hash.
  EXPECT_EQ(drawn.htlc_hash, hex_encode(sha256(*hex_decode(drawn.secret.view()))));
  EXPECT_NE(draw_swap_secret().htlc_hash, drawn.htlc_hash);
}

// The order the node receives carries the hash of a secret the file already
// holds; the file's earlier pairs stay.
TEST_F(DexActionsTest, BuySecretIsOnDiskBeforeTheOrderLeaves) {
  data_dir_.put_wallet_file(std::string(kSecretsFile),
                            R"({"aa":"01","bb":"02","cc":"03"})");
  FakeRemote remote;
  orbanite::testing::use_fake_remote(remote);
  std::size_t secrets_when_posted = 0;
  // The handler runs inside the job, at the moment the order arrives, so it counts the pairs on
  // disk at that instant: the 3 put there above plus the new one. A count taken after the job
  // could not show which came first.
  remote.on_node("POST", "/order", [&](const orbanite::testing::RecordedRequest&) {
    secrets_when_posted = file_secrets().size();
    return FakeAnswer{200, "ok"};
  });
  submit_order(app, gui);
  ASSERT_EQ(launcher.count(JobSlot::kDexOrder), 1u);
  const SwapSecrets on_disk = file_secrets();
  ASSERT_EQ(on_disk.size(), 4u);
  EXPECT_EQ(app.session.swap_secrets.size(), 4u);
  finish_last_job();
  EXPECT_EQ(secrets_when_posted, 4u);
  const auto posted = remote.requests_to(RemoteRole::Relay);
  ASSERT_EQ(posted.size(), 1u);
  const auto body = nlohmann::json::parse(posted[0].body);
  const std::string hash = body["htlc_hash"].get<std::string>();
  // Ties the two sides together: the hash that left in the body is a key of the file, and the
  // secret stored under it hashes back to that key. A pair saved under another hash would pass the
  // size checks but fail here.
  ASSERT_TRUE(on_disk.contains(hash));
  EXPECT_EQ(hex_encode(sha256(*hex_decode(on_disk.at(hash).view()))), hash);
  EXPECT_EQ(app.status_line, "✅ Ordre placé dans le Dark Pool !");
  EXPECT_TRUE(order_submit_enabled(app));
}

// A double click on the order button whose first order was answered at
// once: one order, one secret drawn.
TEST_F(DexActionsTest, ADoubleClickPlacesOneOrder) {
  // The clock is a variable the test moves by hand, so the time between two presses is exact and
  // nothing sleeps. The job is run and drained step by step below, because finish_last_job would
  // also pass the repress guard, which is the thing under test.
  JobSlots::Clock::time_point at{};
  app.jobs.now = [&at] { return at; };
  FakeRemote remote;
  orbanite::testing::use_fake_remote(remote);
  remote.on_node("POST", "/order", FakeAnswer{200, "ok"});
  submit_order(app, gui);
  launcher.run(0);
  drain_ui_channel(app, gui);
  ASSERT_EQ(app.status_line, "✅ Ordre placé dans le Dark Pool !");
  // The first order is already answered, so no job is in flight any more; only the repress guard
  // can refuse the press at 250 ms.
  at += std::chrono::milliseconds(250);
  EXPECT_FALSE(order_submit_enabled(app));
  submit_order(app, gui);
  EXPECT_EQ(launcher.count(JobSlot::kDexOrder), 1u);
  EXPECT_EQ(file_secrets().size(), 1u);
  EXPECT_EQ(remote.requests_to(RemoteRole::Relay).size(), 1u);

  // Added to the 250 ms already gone, this puts the clock past the guard counted from the first
  // result, and the press is accepted with a new secret of its own.
  at += kRepressGuard;  // a deliberate second order later on
  submit_order(app, gui);
  EXPECT_EQ(launcher.count(JobSlot::kDexOrder), 2u);
  EXPECT_EQ(file_secrets().size(), 2u);
}

// The typed fields reach the node's body as the screen's float path always
// gave them: the amount to the nearest flame, the price's whole satoshis.
TEST_F(DexActionsTest, TheTypedOrderReachesTheBodyInUnits) {
  struct Case {
    std::string amount, price;
    std::uint64_t flames, sats;
  };
  // The amount is rounded and the price is cut: 12.9 becomes 12 and 1.99 becomes 1. The last row
  // sits near the 64-bit limit of 18,446,744,073,709,551,615; its price is 2^64 - 2048, the
  // largest double below 2^64, so it must come through the float path unchanged.
  const Case cases[] = {
      {"1.5", "12.9", 1'500'000'000, 12},
      {"0.29", "1", 290'000'000, 1},  // not 289,999,999
      {"0.1", "1.99", 100'000'000, 1},
      {"1e-9", "100", 1, 100},
      {"0.0000000005", "3", 1, 3},  // half a flame rounds away from zero
      {"21e6", "1e6", 21'000'000'000'000'000, 1'000'000},
      {"18446744073.7", "18446744073709549568", 18'446'744'073'700'000'000u, 18'446'744'073'709'549'568u},
  };
  FakeRemote remote;
  orbanite::testing::use_fake_remote(remote);
  remote.on_node("POST", "/order", FakeAnswer{200, "ok"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount + " @ " + c.price);
    // One remote serves the whole table, so its record is emptied first; otherwise the exact count
    // of one post would hold for the first row only.
    remote.clear_requests();
    RecordingLauncher own;
    WalletApp entry;
    entry.tasks = &own;
    entry.session.wallet_keys = sample_keys("orba-moi");
    // A sale draws no secret, so the rows write no secrets file, and the balance of 1e12 covers
    // the largest amount, about 1.8e10 ORBA.
    entry.session.dex_side = DexSide::kSell;
    entry.session.l1_balance = 1e12;
    entry.session.order_amount_input = c.amount;
    entry.session.order_price_input = c.price;
    submit_order(entry, gui);
    ASSERT_EQ(own.started.size(), 1u) << entry.status_line;
    own.run(0);
    const auto posted = remote.requests_to(RemoteRole::Relay);
    ASSERT_EQ(posted.size(), 1u);
    const auto body = nlohmann::json::parse(posted[0].body);
    EXPECT_EQ(body["amount_flames"].get<std::uint64_t>(), c.flames);
    EXPECT_EQ(body["price_sats"].get<std::uint64_t>(), c.sats);
  }
}

// The sale is weighed against the balances as the amount that is posted;
// the shortfall text reads as the typed figure did.
TEST_F(DexActionsTest, TheShortfallTextShowsTheTypedFigure) {
  // The balances stay at their defaults, too low for even 1e-8 ORBA. Figures such as 0.0005,
  // 1.0005 and 9.9995 lie at the edge between two results at three decimals, where a detour
  // through whole flames could tip the last digit; the expected text is made from the typed number
  // itself.
  for (const char* typed : {"0.1", "0.29", "1e-8", "0.0005", "1.0005", "9.9995", "21e6", "123456.789"}) {
    SCOPED_TRACE(typed);
    WalletApp entry;
    entry.tasks = &launcher;
    entry.session.wallet_keys = sample_keys("orba-moi");
    entry.session.dex_side = DexSide::kSell;
    entry.session.order_amount_input = typed;
    entry.session.order_price_input = "10";
    submit_order(entry, gui);
    EXPECT_EQ(entry.status_line, orba_short_text(*parse_typed_amount(typed)));
  }
  EXPECT_TRUE(launcher.started.empty());
}

// A secret that could not be kept means no order: the node sees nothing and
// the file the wallet could not read is left as it was.
TEST_F(DexActionsTest, NoOrderWhenTheSecretCannotBeSaved) {
  struct Case {
    const char* name;
    std::function<void()> spoil;
  };
  const std::filesystem::path file = data_dir_.wallet_folder() / kSecretsFile;
  // Three ways to have a file that can't be merged: a folder in its place, valid JSON of the wrong
  // kind, and an object without its closing brace. The inner folder x keeps the first from being
  // removed as if it were an empty folder.
  const Case cases[] = {
      {"the file's place is a folder", [&] { std::filesystem::create_directories(file / "x"); }},
      {"the file is not an object of texts", [&] { data_dir_.put_wallet_file(std::string(kSecretsFile), "[\"aa\"]"); }},
      {"the file is cut short", [&] { data_dir_.put_wallet_file(std::string(kSecretsFile), R"({"aa":"01")"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous case left: the folder standing at the file's path would block the
    // text files of the next two.
    std::filesystem::remove_all(data_dir_.wallet_folder());
    c.spoil();
    // Stays empty for the case where a folder takes the file's place, and the comparison at the
    // end is then skipped, since there is no text to preserve.
    const std::string before = std::filesystem::is_regular_file(file) ? data_dir_.wallet_file(std::string(kSecretsFile)) : "";
    FakeRemote remote;
    orbanite::testing::use_fake_remote(remote);
    remote.on_node("POST", "/order", FakeAnswer{200, "ok"});
    WalletApp entry;
    entry.tasks = &launcher;
    entry.session.wallet_keys = sample_keys("orba-moi");
    entry.session.order_amount_input = "1";
    entry.session.order_price_input = "1";
    submit_order(entry, gui);
    // Only the start is compared, so the status may go on with the reason for the failure.
    EXPECT_TRUE(entry.status_line.starts_with(texts::kSecretNotSaved)) << entry.status_line;
    EXPECT_TRUE(launcher.started.empty());
    EXPECT_TRUE(entry.session.swap_secrets.empty());
    EXPECT_TRUE(remote.requests().empty());
    if (!before.empty()) {
      EXPECT_EQ(data_dir_.wallet_file(std::string(kSecretsFile)), before);
    }
  }
}

// The map holds aa as ff while the file holds aa as 01 and bb as 02. The saved result keeps ff for
// aa and takes bb from the file, and the caller's map grows from 1 pair to 2, because saving
// merges the file into it.
TEST_F(DexActionsTest, SavedFileIsOwnerOnlyAndTheMapWinsForAHashInBoth) {
  data_dir_.put_wallet_file(std::string(kSecretsFile), R"({"aa":"01","bb":"02"})");
  SwapSecrets secrets;
  secrets.emplace("aa", SecretString("ff"));
  const auto path = data_dir_.wallet_folder() / kSecretsFile;
  ASSERT_TRUE(save_swap_secrets(path, secrets));
  EXPECT_EQ(data_dir_.wallet_file(std::string(kSecretsFile)), R"({"aa":"ff","bb":"02"})");
  EXPECT_EQ(secrets.size(), 2u);
  // The mask keeps the nine permission bits, and they must equal owner read and write exactly, so
  // one extra bit for the group or others fails.
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// The fixed amounts are relied on further down: 150,000 satoshis are the 0.0015 BTC of the
// expected lock body, and 2,500,000,000 flames are checked in the seller's request.
SwapContract swap_of(std::string buyer_orba, std::string seller_orba, std::string hash) {
  SwapContract swap;
  swap.buyer_orba_address = std::move(buyer_orba);
  swap.buyer_btc_address = "tb1qacheteur";
  swap.seller_orba_address = std::move(seller_orba);
  swap.orba_amount_flames = 2'500'000'000;
  swap.btc_amount_sats = 150'000;
  swap.htlc_hash = std::move(hash);
  return swap;
}

TEST(SwapRole, BuyerSellerOrNoPart) {
  // Addresses are compared exactly, so a trailing space or another letter case gives no part. A
  // swap with the wallet on both sides resolves to the buyer, and without keys there is no part
  // even if the address would match.
  const struct {
    SwapContract swap;
    bool keys;
    SwapRole role;
  } cases[] = {
      {swap_of("orba-moi", "autre", "h"), true, SwapRole::kBuyer},
      {swap_of("autre", "orba-moi", "h"), true, SwapRole::kSeller},
      // Listed for the wallet's BTC address only: not the wallet's sale.
      {swap_of("autre", "encore", "h"), true, SwapRole::kNone},
      {swap_of("orba-moi", "orba-moi", "h"), true, SwapRole::kBuyer},
      {swap_of("orba-moi", "autre", "h"), false, SwapRole::kNone},
      {swap_of("orba-moi ", "ORBA-MOI", "h"), true, SwapRole::kNone},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(swap_role(c.swap, c.keys ? std::optional<WalletKeys>(sample_keys("orba-moi")) : std::nullopt), c.role)
        << c.swap.buyer_orba_address << " / " << c.swap.seller_orba_address;
  }
}

TEST_F(DexActionsTest, ActionsAreTakenOnlyInTheWalletsOwnPart) {
  const SwapContract not_mine = swap_of("autre", "encore", "h1");
  const SwapContract bought = swap_of("orba-moi", "autre", "h2");
  const SwapContract sold = swap_of("autre", "orba-moi", "h3");
  // Counts calls of the start itself, not only of jobs: a refused lock must return before asking
  // for a run, since the start receives the app and could already act on it.
  std::size_t starts = 0;
  const OrbaLockStart start = [&](WalletApp&, OrbaLockRequest) -> OrbaLockRun {
    ++starts;
    return [] { return ops::Outcome::success("✅ HTLC créé"); };
  };
  lock_btc(app, gui, not_mine);
  lock_btc(app, gui, sold);
  lock_orba(app, gui, not_mine, start);
  lock_orba(app, gui, bought, start);
  refund_orba(app, gui, not_mine);
  refund_orba(app, gui, bought);
  EXPECT_TRUE(launcher.started.empty());
  EXPECT_EQ(starts, 0u);
  // The refusals are silent: each press outside the wallet's part leaves the status line as it
  // was.
  EXPECT_TRUE(app.status_line.empty());
}

TEST_F(DexActionsTest, ALockButtonLocksOnce) {
  const SwapContract bought = swap_of("orba-moi", "autre", "h-achat");
  const SwapContract other = swap_of("orba-moi", "autre", "h-autre");
  FakeRemote remote;
  orbanite::testing::use_fake_remote(remote);
  remote.on_node("POST", "/btc/send/to_htlc", FakeAnswer{200, "ok"});

  ASSERT_TRUE(lock_enabled(app, bought.htlc_hash));
  lock_btc(app, gui, bought);
  EXPECT_EQ(app.status_line, texts::kLockingBtc);
  ASSERT_EQ(launcher.count(JobSlot::kDexLock), 1u);
  // In flight: no second lock of this swap, nor of another one.
  EXPECT_FALSE(lock_enabled(app, bought.htlc_hash));
  // Locks share a single job slot, so while one is in flight the buttons of other swaps wait too,
  // although nothing is recorded against them.
  EXPECT_FALSE(lock_enabled(app, other.htlc_hash));
  lock_btc(app, gui, bought);
  EXPECT_EQ(launcher.started.size(), 1u);

  finish_last_job();
  // Called once the result has been applied, because what it keeps depends on the outcome: after a
  // success this swap stays disabled and the other is enabled again, after a failure locked_swaps
  // stays empty.
  settle_swap_locks(app);
  EXPECT_EQ(app.status_line, "✅ BTC verrouillé dans le HTLC");
  EXPECT_FALSE(lock_enabled(app, bought.htlc_hash));  // the lock exists
  EXPECT_TRUE(lock_enabled(app, other.htlc_hash));
  // The slot is free and finish_last_job has passed the repress guard, so only the recorded lock
  // can stop this press.
  lock_btc(app, gui, bought);
  EXPECT_EQ(launcher.started.size(), 1u);
  const auto posted = remote.requests_to(RemoteRole::Relay);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].body, R"({"amount_btc":0.0015,"htlc_address":"h-achat","raw_tx":""})");
}

TEST_F(DexActionsTest, AFailedLockMayBeTriedAgain) {
  const SwapContract bought = swap_of("orba-moi", "autre", "h-achat");
  FakeRemote remote;
  orbanite::testing::use_fake_remote(remote);
  remote.on_node("POST", "/btc/send/to_htlc", FakeAnswer{500, "refusé"});
  lock_btc(app, gui, bought);
  finish_last_job();
  settle_swap_locks(app);
  EXPECT_TRUE(app.status_line.starts_with("Erreur node : ")) << app.status_line;
  // The counterpart of the success case: same steps, but with nothing recorded the button comes
  // back and the buyer can press again.
  EXPECT_TRUE(lock_enabled(app, bought.htlc_hash));
  EXPECT_TRUE(app.session.locked_swaps.empty());
}

TEST_F(DexActionsTest, SellersLockRunsThroughTheStartItIsGiven) {
  const SwapContract sold = swap_of("orba-acheteur", "orba-moi", "h-vente");
  // An empty start means there is nothing to lock with, and the button is disabled for that reason
  // alone, before any job or recorded lock comes into play.
  EXPECT_FALSE(orba_lock_enabled(app, sold.htlc_hash, OrbaLockStart{}));
  std::optional<OrbaLockRequest> asked;
  const OrbaLockStart start = [&](WalletApp&, OrbaLockRequest request) -> OrbaLockRun {
    asked = request;
    return [] { return ops::Outcome::success("✅ HTLC ORBA créé", 9); };
  };
  ASSERT_TRUE(orba_lock_enabled(app, sold.htlc_hash, start));
  lock_orba(app, gui, sold, start);
  // Checked before the job runs: the start is called at the press and gets the request then, and
  // only the run it returns is left to the job.
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->buyer_orba_address, "orba-acheteur");
  EXPECT_EQ(asked->htlc_hash, "h-vente");
  EXPECT_EQ(asked->orba_amount_flames, 2'500'000'000u);
  EXPECT_EQ(app.status_line, texts::kLockingOrba);
  EXPECT_FALSE(orba_lock_enabled(app, sold.htlc_hash, start));
  finish_last_job();
  settle_swap_locks(app);
  EXPECT_EQ(app.status_line, "✅ HTLC ORBA créé");
  // The 9 given with the outcome reaches the open wallet's keys. A WOTS key pair signs one digest
  // only, so an index that did not arrive here could lead to the same pair being used again.
  EXPECT_EQ(app.session.wallet_keys->wots_index, 9u);
  EXPECT_FALSE(orba_lock_enabled(app, sold.htlc_hash, start));
}

// A sale locked in an earlier session: the refresh finds its lock on the
// chain, and the button stays disabled for good.
TEST_F(DexActionsTest, ALockTheRefreshFindsOnTheChainDisablesItsButton) {
  const SwapContract sold = swap_of("orba-acheteur", "orba-moi", "h-vendu");
  const SwapContract open = swap_of("orba-acheteur", "orba-moi", "h-ouvert");
  const OrbaLockStart start = [](WalletApp&, OrbaLockRequest) -> OrbaLockRun { return [] { return ops::Outcome::success(""); }; };
  ASSERT_TRUE(orba_lock_enabled(app, sold.htlc_hash, start));
  // The three lists are the orders, the swaps and the hashes whose locks were found. Both swaps
  // are listed but only h-vendu is in the last, so the other one shows that being listed does not
  // disable a button.
  apply_message(app, UiMessage{UiMessage::DexLoaded{{}, {sold, open}, {"h-vendu"}}}, gui);
  EXPECT_FALSE(orba_lock_enabled(app, sold.htlc_hash, start));
  EXPECT_TRUE(orba_lock_enabled(app, open.htlc_hash, start));
  lock_orba(app, gui, sold, start);
  EXPECT_EQ(launcher.count(JobSlot::kDexLock), 0u);
  // A later refresh that no longer lists it does not enable it again.
  apply_message(app, UiMessage{UiMessage::DexLoaded{{}, {sold, open}, {}}}, gui);
  EXPECT_FALSE(orba_lock_enabled(app, sold.htlc_hash, start));
}

TEST_F(DexActionsTest, CancelAndRefundWaitForTheirResults) {
  FakeRemote remote;
  orbanite::testing::use_fake_remote(remote);
  remote.on_node("DELETE", "/order/0a1b2c3d", FakeAnswer{200, "ok"});
  Order own;
  own.id = "0a1b2c3d";
  own.orba_address = "orba-moi";
  // A copy that differs in its address alone, so ownership is the only thing that can refuse the
  // cancellation.
  Order foreign = own;
  foreign.orba_address = "autre";
  EXPECT_TRUE(is_own_order(own, app.session.wallet_keys));
  EXPECT_FALSE(is_own_order(own, std::nullopt));
  cancel_order(app, gui, foreign);
  EXPECT_TRUE(launcher.started.empty());
  cancel_order(app, gui, own);
  EXPECT_EQ(app.status_line, texts::kCancellingOrder);
  EXPECT_FALSE(cancel_enabled(app));
  // The recorded job is not run, so the cancellation is still in flight and the second press must
  // not add another.
  cancel_order(app, gui, own);
  EXPECT_EQ(launcher.count(JobSlot::kDexCancel), 1u);

  const SwapContract sold = swap_of("autre", "orba-moi", "h3");
  // The cancellation is still waiting at this point, and the refund starts all the same: the two
  // have separate slots and do not block each other.
  refund_orba(app, gui, sold);
  EXPECT_EQ(app.status_line, texts::kRefundingOrba);
  EXPECT_FALSE(refund_enabled(app));
  refund_orba(app, gui, sold);
  EXPECT_EQ(launcher.count(JobSlot::kDexRefund), 1u);
}

TEST_F(DexActionsTest, ResultMessagesReplaceTheProgressText) {
  struct Case {
    UiMessage message;
    std::string status;
  };
  Case cases[] = {
      {UiMessage{UiMessage::Success{"✅ Ordre placé dans le Dark Pool !", std::nullopt}}, "✅ Ordre placé dans le Dark Pool !"},
      {UiMessage{UiMessage::Failure{"Erreur node : refusé", std::nullopt}}, "Erreur node : refusé"},
  };
  for (Case& c : cases) {
    // No job is started in this test, so it is the progress text alone that disables the button
    // here. A result that left this text in place would keep the button disabled, which is why
    // success and failure both have to replace it.
    app.status_line = texts::kSendingOrder;
    EXPECT_FALSE(order_submit_enabled(app));
    apply_message(app, std::move(c.message), gui);
    EXPECT_EQ(app.status_line, c.status);
    EXPECT_TRUE(order_submit_enabled(app));
  }
  Order order;
  order.id = "01020304";
  apply_message(app, UiMessage{UiMessage::DexLoaded{{order}, {swap_of("orba-moi", "x", "h")}, {}}}, gui);
  ASSERT_EQ(app.session.order_book.size(), 1u);
  ASSERT_EQ(app.session.my_swaps.size(), 1u);
}

TEST(DexTexts, FiguresInEveryLocale) {
  EXPECT_EQ(orba_short_text(10), "❌ Solde ORBA insuffisant. Requis : 10.000 ORBA");
  EXPECT_EQ(swap_orba_text(2'000'000'000), "Montant : 2 ORBA");
  EXPECT_EQ(swap_orba_text(1'500'000'000), "Montant : 1.5 ORBA");
  // A swap's amount is written with as many decimals as it needs, down to one flame, and without
  // trailing zeros. The order text below rounds to three instead, so 1.234567891 reads 1.235.
  EXPECT_EQ(swap_orba_text(1), "Montant : 0.000000001 ORBA");
  EXPECT_EQ(usd_in_brackets(3.14159), "(≈ $ 3.14)");
  EXPECT_EQ(worth_in_brackets(0.5, 30000), "(≈ $ 15000.00)");
  // A price that is zero, negative or not a number counts as unknown, so no worth is computed from
  // it; with a real price it is the product, 0.5 x 30000 = 15000.00.
  for (double unknown : {0.0, -1.0, std::nan("")}) EXPECT_EQ(worth_in_brackets(0.5, unknown), "(≈ $ inconnu)");
  EXPECT_EQ(order_orba_text(1'234'567'891), "1.235 ORBA");
  // The first 15 characters are kept and the dots follow in any case, even after a shorter or
  // empty hash. The count is in characters, not bytes, as the accented example shows: é takes two
  // bytes in UTF-8.
  EXPECT_EQ(htlc_hash_text("9f86d081884c7d659a2feaa0c55ad015"), "Hash HTLC : 9f86d081884c7d6...");
  EXPECT_EQ(htlc_hash_text("abc"), "Hash HTLC : abc...");
  EXPECT_EQ(htlc_hash_text(""), "Hash HTLC : ...");
  // A multi-byte character is never cut.
  EXPECT_EQ(htlc_hash_text("ééééééééééééééééé"), "Hash HTLC : ééééééééééééééé...");
}

}  // namespace
}  // namespace orbanite::app

namespace orbanite::app {
namespace {

// The seller's lock is plugged in: with a wallet open the start gives a run,
// without one it gives nothing, so the button never pretends to lock.
TEST(OrbaLockStart, GivesARunOnlyWithAnOpenWallet) {
  WalletApp app;
  const OrbaLockStart start = orba_lock_start();
  ASSERT_TRUE(static_cast<bool>(start));
  // Both calls pass the same well-formed request, a 64-digit hash and one flame, so the wallet is
  // the only difference between them. The runs are tested for presence and not called.
  EXPECT_FALSE(static_cast<bool>(start(app, OrbaLockRequest{"acheteur", std::string(64, 'a'), 1})));
  app.session.wallet_keys = testing::sample_keys();
  EXPECT_TRUE(static_cast<bool>(start(app, OrbaLockRequest{"acheteur", std::string(64, 'a'), 1})));
}

}  // namespace
}  // namespace orbanite::app
