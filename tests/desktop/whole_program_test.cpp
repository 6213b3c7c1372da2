// The real program, built with loopback settings, driven under Xvfb with
// xdotool against the fake remote parties running as their own program
// (tests/programs/fake_remote_program.cpp) on the port compiled into the
// loopback build. On an empty data folder a new user creates a wallet; the
// fake chain pays it (a transfer with a message memo and a mature
// coinbase) and the dashboard and the history show it; the wallet is
// locked and opened again; a second wallet is made beside it, the first
// sends it 5 ORBA through the relay and a message through the messages
// screen, and the second finds both on the chain, in its history and its
// inbox; the second places a buy order through the DEX screen, its swap
// secret is kept before the order leaves, and the book the node serves
// back shows it; then it is locked. A screenshot of each screen
// reached goes to the build folder's whole_program_shots/<test name>/.
//
// Clicks land at fixed points of the 400 x 800 window, gathered in one
// table below and read from the screenshots. Only one test here starts the
// fake, whose port is fixed: the others need no remote party.
#include <gtest/gtest.h>
#include <unistd.h>
#include <fcntl.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_data_dir.h"
#include "wallet/files/wallet_cache_file.h"

#if !defined(ORBANITE_LOOPBACK_WALLET) || !defined(ORBANITE_FAKE_REMOTE) || !defined(ORBANITE_SHOTS_DIR)
#error "the build names the loopback program, the fake remote program and the screenshot folder"
#endif

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The port the loopback build's settings point at (wallet/net/settings_defaults.cpp).
constexpr const char* kLoopbackPort = "18100";

struct Point {
  int x, y;
};
// Where the controls stand in the 400 x 800 window, from the screenshots.
struct Layout {
  Point welcome_create;   // "Créer un nouveau Coffre"
  Point welcome_restore;  // "Restaurer avec 48 mots"
  Point restore_phrase;   // the 300 x 100 phrase field
  Point create_password;  // first password field of the create form
  Point create_confirm;   // its confirmation field
  Point menu;             // the top bar's menu button
  // Entries of the menu it opens.
  Point menu_wallets, menu_switch, menu_send, menu_history, menu_dex, menu_lottery, menu_messages, menu_sequencers,
      menu_bridge, menu_names, menu_settings, menu_lock;
  Point dashboard_l1_qr;  // the L1 card's "QR" button
  Point unlock_password;  // the unlock screen's password field
  Point picker_alias, picker_add;  // the picker's new wallet name and "Ajouter"
  Point picker_open_first, picker_open_second;  // "Ouvrir : Principal", "Ouvrir : Second"
  Point send_recipient, send_amount, send_button;  // the ORBA send form
  Point messages_refresh, messages_send_tab;        // the messages screen
  Point message_recipient, message_text, message_on_l2, message_send;  // its send tab
  Point dex_refresh, dex_amount, dex_price, dex_submit;  // the DEX screen's order entry
};
constexpr Layout kLayout{
    .welcome_create = {200, 410},
    .welcome_restore = {200, 482},
    .restore_phrase = {200, 470},
    .create_password = {192, 439},
    .create_confirm = {192, 470},
    .menu = {24, 17},
    .menu_wallets = {120, 30},
    .menu_switch = {120, 61},
    .menu_send = {120, 92},
    .menu_history = {120, 123},
    .menu_dex = {120, 154},
    .menu_lottery = {120, 185},
    .menu_messages = {120, 216},
    .menu_sequencers = {120, 247},
    .menu_bridge = {120, 278},
    .menu_names = {120, 309},
    .menu_settings = {120, 346},
    .menu_lock = {120, 377},
    .dashboard_l1_qr = {242, 316},
    .unlock_password = {200, 623},
    .picker_alias = {156, 414},
    .picker_add = {320, 414},
    .picker_open_first = {173, 298},
    .picker_open_second = {173, 365},
    .send_recipient = {157, 318},
    .send_amount = {200, 386},
    .send_button = {200, 534},
    .messages_refresh = {326, 149},
    .messages_send_tab = {190, 197},
    .message_recipient = {200, 260},
    .message_text = {200, 350},
    .message_on_l2 = {42, 461},
    .message_send = {200, 512},
    .dex_refresh = {326, 112},
    .dex_amount = {228, 290},
    .dex_price = {228, 331},
    .dex_submit = {200, 378},
};

constexpr const char* kPassword = "Correct-Cheval-Pile-42";
constexpr const char* kMessage = "Rendez-vous au port a midi";

using orbanite::testing::find_program;
using orbanite::testing::run_capture;
using Child = orbanite::testing::ChildProcess;

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

template <typename Condition>
bool wait_until(Condition condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(100ms);
  }
  return condition();
}

class WholeProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto xvfb = find_program("Xvfb");
    if (!xvfb) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
    for (const char* tool : {"xdotool", "xwininfo", "import"})
      ASSERT_TRUE(find_program(tool)) << tool << " is missing (xdotool, x11-utils, imagemagick)";
    // A folder per test: the tests may run side by side.
    shots_ /= ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(shots_);  // only this run's pictures
    fs::create_directories(shots_);
    orbanite::testing::PrivateDisplay display = orbanite::testing::start_private_display(*xvfb);
    xserver_ = std::move(display.server);
    if (display.name.empty()) GTEST_SKIP() << "Xvfb did not start";
    display_ = display.name;
  }
  void TearDown() override {
    wallet_.reset();
    fake_.reset();
    xserver_.reset();
  }

  void start_fake() {
    const fs::path log = shots_ / "fake_remote.log";
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    fake_ = std::make_unique<Child>(std::vector<std::string>{ORBANITE_FAKE_REMOTE, kLoopbackPort},
                                    std::vector<std::string>{}, fd, true);
    ::close(fd);
    // It waits for the port while another run of this test holds it.
    ASSERT_TRUE(wait_until([&] { return fake_log().find("ready") != std::string::npos; }, 200s))
        << "the fake remote did not start: " << fake_log();
  }
  std::string fake_log() const { return read_file(shots_ / "fake_remote.log"); }
  // What follows `prefix` on the first line of the fake's log that holds
  // it, "" before there is one.
  std::string log_value(std::string_view prefix) const {
    const std::string log = fake_log();
    const auto at = log.find(prefix);
    if (at == std::string::npos) return "";
    const auto end = log.find('\n', at);
    if (end == std::string::npos) return "";
    return log.substr(at + prefix.size(), end - at - prefix.size());
  }
  // The address of the second wallet that asked the fake sequencer its balance.
  std::string second_address() const { return log_value("wallet seen: "); }
  // How many posted transactions the fake has mined.
  std::size_t mined_count() const {
    const std::string log = fake_log();
    std::size_t count = 0;
    for (auto at = log.find("mined a posted transaction"); at != std::string::npos;
         at = log.find("mined a posted transaction", at + 1))
      ++count;
    return count;
  }
  // The HTLC hash of the first order posted to the fake node, "" before.
  std::string placed_order_hash() const {
    const std::string line = log_value("order placed: ");
    return line.empty() ? "" : line.substr(line.rfind(' ') + 1);
  }

  void start_wallet() {
    const fs::path log = shots_ / "wallet.log";
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    wallet_ = std::make_unique<Child>(
        std::vector<std::string>{ORBANITE_LOOPBACK_WALLET},
        std::vector<std::string>{"DISPLAY=" + display_, "XDG_DATA_HOME=" + data_dir_.data_home().string(),
                                 "HOME=" + data_dir_.home().string(), "LIBGL_ALWAYS_SOFTWARE=1",
                                 "ASAN_OPTIONS=detect_leaks=0"},
        fd, true);
    ::close(fd);
    ASSERT_TRUE(wait_until(
        [&] {
          window_ = run_capture(x() + " xdotool search --name '^Orbanite Wallet$' 2>/dev/null");
          window_ = window_.substr(0, window_.find('\n'));
          return !window_.empty() || !wallet_->running();
        },
        30s));
    ASSERT_FALSE(window_.empty()) << "no window titled Orbanite Wallet";
    run_capture(x() + " xdotool windowfocus --sync " + window_);
  }

  std::string x() const { return "DISPLAY=" + display_; }

  void click(Point at) {
    run_capture(x() + " xdotool mousemove --window " + window_ + " " + std::to_string(at.x) + " " +
                std::to_string(at.y) + " sleep 0.2 click 1 sleep 0.3");
  }
  // A right click on a field opens its clipboard menu just below and right of
  // the pointer; then the menu's entry "📋 Coller" (0) or "📋 Copier" (1).
  void clipboard_menu(Point field, int entry) {
    run_capture(x() + " xdotool mousemove --window " + window_ + " " + std::to_string(field.x) + " " +
                std::to_string(field.y) + " sleep 0.2 click 3 sleep 0.3");
    click(Point{field.x + 40, field.y + 18 + 25 * entry});
  }
  void type(const std::string& text, int delay_ms = 30) {
    // Single quotes around the text: the tests' own texts hold none.
    run_capture(x() + " xdotool type --delay " + std::to_string(delay_ms) + " --window " + window_ + " '" + text + "'");
    std::this_thread::sleep_for(200ms);
  }
  void key(const std::string& name) {
    // Held over a few frames: a press and release within one frame would
    // reach the toolkit as no press at all.
    run_capture(x() + " xdotool keydown --window " + window_ + " " + name + " sleep 0.25 keyup --window " + window_ +
                " " + name);
    std::this_thread::sleep_for(300ms);
  }

  void from_menu(Point entry) {
    click(kLayout.menu);
    click(entry);
  }

  // Saved as "NN-name.png", numbered in the order taken.
  fs::path screenshot(const std::string& name) {
    std::this_thread::sleep_for(700ms);  // a few frames drawn
    ++shots_taken_;
    const std::string number = (shots_taken_ < 10 ? "0" : "") + std::to_string(shots_taken_) + "-";
    const fs::path file = shots_ / (number + name + ".png");
    run_capture(x() + " import -window " + window_ + " " + file.string());
    return file;
  }

  static orbanite::WalletCache cache(std::string_view wallet = "Principal") {
    return orbanite::load_wallet_cache(wallet);
  }

  orbanite::testing::TempDataDir data_dir_;
  fs::path shots_ = fs::path(ORBANITE_SHOTS_DIR);
  int shots_taken_ = 0;
  std::string display_;
  std::string window_;
  std::unique_ptr<Child> xserver_;
  std::unique_ptr<Child> fake_;
  std::unique_ptr<Child> wallet_;
};

bool holds_payload(const orbanite::WalletCache& cache, std::string_view piece) {
  for (const auto& [capsule, payload] : cache.my_decrypted_payloads)
    if (payload.find(piece) != std::string::npos) return true;
  return false;
}

// What the value outputs a wallet opened are worth, in flames.
std::uint64_t received_flames(const orbanite::WalletCache& cache) {
  std::uint64_t total = 0;
  for (const auto& [capsule, payload] : cache.my_decrypted_payloads) {
    const std::string amount = payload.substr(0, payload.find('|'));
    std::uint64_t value = 0;
    if (std::from_chars(amount.data(), amount.data() + amount.size(), value).ec == std::errc()) total += value;
  }
  return total;
}

// The amounts of the payloads a wallet opened, for failure messages.
std::string amounts(const orbanite::WalletCache& cache) {
  std::string listed;
  for (const auto& [capsule, payload] : cache.my_decrypted_payloads) listed += "[" + payload.substr(0, payload.find('|')) + "]";
  return listed;
}

TEST_F(WholeProgramTest, ANewWalletIsPaidOnTheFakeChainAndShowsIt) {
  start_fake();
  start_wallet();
  screenshot("welcome");
  click(kLayout.welcome_create);
  click(kLayout.create_password);
  type(kPassword);
  click(kLayout.create_confirm);
  type(kPassword);
  screenshot("create-form");
  key("Return");  // the form's one button

  // The new wallet asks the sequencer its balance: the fake then pays it.
  ASSERT_TRUE(wait_until([&] { return fake_log().find("chain funded") != std::string::npos; }, 30s))
      << "the wallet never asked its balance";
  EXPECT_TRUE(fs::exists(data_dir_.wallet_folder() / "Principal.vault"));
  screenshot("dashboard-new");
  // The menu's "Portefeuilles" refreshes at once (else the next periodic
  // refresh, 15 s on, would): it scans the paid chain to its tip.
  from_menu(kLayout.menu_wallets);
  ASSERT_TRUE(wait_until([&] { return cache().last_scanned_height == 5; }, 25s))
      << "the paid chain was not scanned; fake log:\n" << fake_log();
  EXPECT_TRUE(holds_payload(cache(), "25000000000|"));
  EXPECT_TRUE(holds_payload(cache(), "MSG:Bienvenue sur Orbanite"));
  screenshot("dashboard-paid");
  click(kLayout.menu);
  screenshot("menu");
  click(kLayout.menu_history);
  screenshot("history");
  from_menu(kLayout.menu_messages);
  screenshot("messages");
  from_menu(kLayout.menu_send);
  screenshot("send");
  from_menu(kLayout.menu_dex);
  screenshot("dex");
  from_menu(kLayout.menu_lottery);
  screenshot("lottery");
  from_menu(kLayout.menu_sequencers);
  screenshot("sequencers");
  from_menu(kLayout.menu_bridge);
  screenshot("bridge");
  from_menu(kLayout.menu_names);
  screenshot("names");
  from_menu(kLayout.menu_settings);
  screenshot("settings");
  from_menu(kLayout.menu_wallets);  // the dashboard
  click(kLayout.dashboard_l1_qr);
  screenshot("receive-qr");
  key("Escape");
  from_menu(kLayout.menu_lock);
  screenshot("locked");
  // Unlocked again with its password: the second wallet is made beside it.
  click(kLayout.unlock_password);
  type(kPassword);
  key("Return");
  screenshot("unlocked");
  from_menu(kLayout.menu_switch);
  screenshot("picker");
  click(kLayout.picker_alias);
  type("Second");
  click(kLayout.picker_add);
  screenshot("second-welcome");
  click(kLayout.welcome_create);
  click(kLayout.create_password);
  type(kPassword);
  click(kLayout.create_confirm);
  type(kPassword);
  key("Return");
  ASSERT_TRUE(wait_until([&] { return !second_address().empty(); }, 30s)) << "the second wallet never asked its balance";
  screenshot("second-dashboard");
  from_menu(kLayout.menu_switch);
  screenshot("picker-two");

  // Back in the first wallet, 5 ORBA go to the second.
  click(kLayout.picker_open_first);
  click(kLayout.unlock_password);
  type(kPassword);
  key("Return");
  screenshot("first-again");
  from_menu(kLayout.menu_send);
  click(kLayout.send_recipient);
  type("pq_orba_" + second_address(), 1);
  clipboard_menu(kLayout.send_recipient, 1);  // copied, for the message below
  click(kLayout.send_amount);
  type("5");
  screenshot("send-filled");
  click(kLayout.send_button);
  ASSERT_TRUE(wait_until([&] { return fake_log().find("mined a posted transaction") != std::string::npos; }, 30s))
      << "no transaction reached the fake node";
  screenshot("sent");

  // A message to the second wallet, through the messages screen.
  from_menu(kLayout.menu_messages);
  click(kLayout.messages_send_tab);
  screenshot("message-form");
  // The recipient comes from the clipboard menu: the message reaches the
  // second wallet only if the field holds the pasted address.
  clipboard_menu(kLayout.message_recipient, 0);
  screenshot("message-recipient-pasted");
  click(kLayout.message_text);
  type(kMessage);
  click(kLayout.message_on_l2);  // on L1, where the wallet's coins are
  screenshot("message-filled");
  click(kLayout.message_send);
  ASSERT_TRUE(wait_until([&] { return mined_count() >= 2; }, 30s)) << "the message never reached the fake node";
  screenshot("message-sent");

  // The second wallet finds the payment and the message when it is opened.
  from_menu(kLayout.menu_switch);
  click(kLayout.picker_open_second);
  click(kLayout.unlock_password);
  type(kPassword);
  key("Return");
  // The payment may come as several outputs (5 of 1 ORBA): their sum counts.
  const bool received = wait_until(
      [&] {
        const auto second = cache("Second");
        return received_flames(second) == 5'000'000'000u && holds_payload(second, kMessage);
      },
      30s);
  screenshot("second-paid");
  ASSERT_TRUE(received) << "the second wallet did not receive the payment and the message; it scanned to "
                        << cache("Second").last_scanned_height << " and holds "
                        << cache("Second").my_decrypted_payloads.size() << " payloads: " << amounts(cache("Second"));
  from_menu(kLayout.menu_history);
  screenshot("second-history");
  from_menu(kLayout.menu_messages);
  click(kLayout.messages_refresh);
  screenshot("second-inbox");

  // A buy order through the DEX screen: its secret is on disk once the
  // order is on the node, and the book the node serves back holds it.
  from_menu(kLayout.menu_dex);
  click(kLayout.dex_amount);
  type("2");
  click(kLayout.dex_price);
  type("1500");
  screenshot("order-filled");
  click(kLayout.dex_submit);
  ASSERT_TRUE(wait_until([&] { return !placed_order_hash().empty(); }, 20s)) << "no order reached the fake node";
  const std::string hash = placed_order_hash();
  EXPECT_EQ(hash.size(), 64u) << hash;
  EXPECT_NE(read_file(data_dir_.wallet_folder() / "Second_swap_secrets.json").find("\"" + hash + "\""),
            std::string::npos)
      << "the order's secret is not in the wallet's swap-secrets file";
  click(kLayout.dex_refresh);
  ASSERT_TRUE(wait_until([&] { return fake_log().find("book served: 1 order(s)") != std::string::npos; }, 20s))
      << "the wallet never read the book back";
  screenshot("order-in-book");
  from_menu(kLayout.menu_lock);
  screenshot("locked");
}

// The 48 words wrap inside the field's box instead of running off on one
// line; the screenshot shows it.
TEST_F(WholeProgramTest, TheRestoreFieldWrapsTheFortyEightWords) {
  start_wallet();
  click(kLayout.welcome_restore);
  screenshot("restore-form");
  click(kLayout.restore_phrase);
  screenshot("restore-clicked");
  std::string phrase;
  for (int word = 0; word < 48; ++word) phrase += (word ? " " : "") + std::string(word % 2 ? "abeille" : "lampe");
  type(phrase, 8);
  screenshot("restore-phrase");
}

}  // namespace
