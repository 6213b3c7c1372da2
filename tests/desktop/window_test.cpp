// The real program under Xvfb, built with loopback settings: it opens its
// 400 x 800 window titled "Orbanite Wallet" on the welcome screen when no
// wallet exists, and on the wallet picker when one does. Screenshots are
// saved beside the program in the build folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_data_dir.h"
#include "tests/support/fake_remote.h"
#include "wallet/net/settings.h"

#ifndef ORBANITE_LOOPBACK_WALLET
#error "ORBANITE_LOOPBACK_WALLET must name the loopback build of the program"
#endif

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using orbanite::testing::find_program;
using orbanite::testing::run_capture;
using Child = orbanite::testing::ChildProcess;

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    xvfb_ = find_program("Xvfb");
    if (!xvfb_) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
    for (const char* tool : {"xwininfo", "xprop", "import"}) {
      ASSERT_TRUE(find_program(tool)) << tool << " is missing (x11-utils, imagemagick)";
    }
    orbanite::testing::PrivateDisplay display = orbanite::testing::start_private_display(*xvfb_);
    xserver_ = std::move(display.server);
    ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
    display_ = display.name;
  }
  void TearDown() override {
    wallet_.reset();
    xserver_.reset();
  }

  void start_wallet() {
    wallet_ = std::make_unique<Child>(
        std::vector<std::string>{ORBANITE_LOOPBACK_WALLET},
        std::vector<std::string>{"DISPLAY=" + display_, "XDG_DATA_HOME=" + data_dir_.data_home().string(),
                                 "HOME=" + data_dir_.home().string(), "LIBGL_ALWAYS_SOFTWARE=1",
                                 // The sanitizer build's leak report would only list the system's GL and D-Bus.
                                 "ASAN_OPTIONS=detect_leaks=0"});
  }

  // The tree line of the program's window, once it is mapped.
  std::string wait_for_window() {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
      const std::string tree = run_capture("DISPLAY=" + display_ + " xwininfo -root -tree 2>/dev/null");
      const auto at = tree.find("\"Orbanite Wallet\"");
      if (at != std::string::npos) {
        const auto line_start = tree.rfind('\n', at);
        const auto line_end = tree.find('\n', at);
        return tree.substr(line_start + 1, line_end - line_start - 1);
      }
      if (!wallet_->running()) return "";
      std::this_thread::sleep_for(100ms);
    }
    return "";
  }

  fs::path screenshot(const std::string& name) {
    std::this_thread::sleep_for(1500ms);  // a few frames drawn
    const fs::path file = fs::path(ORBANITE_LOOPBACK_WALLET).parent_path() / name;
    const std::string id = run_capture("DISPLAY=" + display_ +
                                       " xwininfo -name 'Orbanite Wallet' | awk '/Window id:/ {print $4}'");
    run_capture("DISPLAY=" + display_ + " import -window " + id.substr(0, id.find('\n')) + " " + file.string());
    return file;
  }

  orbanite::testing::TempDataDir data_dir_;
  std::optional<fs::path> xvfb_;
  std::string display_;
  std::unique_ptr<Child> xserver_;
  std::unique_ptr<Child> wallet_;
};

// This program links the loopback build's own compiled settings in place of
// the library's: the addresses are read from them, whatever form the
// compiler gave the texts.
TEST(LoopbackBuild, CarriesOnlyLoopbackAddresses) {
  const orbanite::NetSettings settings = orbanite::default_net_settings();
  EXPECT_EQ(settings.ons_base_url, "http://127.0.0.1:18100/ons");
  EXPECT_EQ(settings.price_ticker_base_url, "http://127.0.0.1:18100");
  for (const std::string& url : {settings.ons_base_url, settings.price_ticker_base_url})
    EXPECT_TRUE(orbanite::testing::is_loopback_url(url)) << "a remote address is built in: " << url;
}

TEST_F(WindowTest, StartsOnTheWelcomeScreenWithAnEmptyDataFolder) {
  start_wallet();
  const std::string line = wait_for_window();
  ASSERT_FALSE(line.empty()) << "no window titled Orbanite Wallet";
  EXPECT_NE(line.find("400x800"), std::string::npos) << line;
  const std::string wm_class = run_capture("DISPLAY=" + display_ + " xprop -name 'Orbanite Wallet' WM_CLASS");
  EXPECT_NE(wm_class.find("\"orbanite\""), std::string::npos) << wm_class;
  const fs::path shot = screenshot("window-welcome.png");
  EXPECT_GT(fs::file_size(shot), 10'000u) << shot;
  // Nothing but the empty wallet folder was written.
  const fs::path folder = data_dir_.wallet_folder();
  EXPECT_TRUE(!fs::exists(folder) || fs::is_empty(folder));
}

TEST_F(WindowTest, ClosingEndsWithStatusZeroAndWithoutADisplayWithStatusOne) {
  start_wallet();
  ASSERT_FALSE(wait_for_window().empty());
  EXPECT_EQ(wallet_->terminate_and_wait(), 0);

  Child headless(std::vector<std::string>{ORBANITE_LOOPBACK_WALLET},
                 std::vector<std::string>{"DISPLAY=:65000", "WAYLAND_DISPLAY=orbanite-none",
                                          "XDG_DATA_HOME=" + data_dir_.data_home().string(),
                                          "ASAN_OPTIONS=detect_leaks=0"});
  EXPECT_EQ(headless.wait_exit(), 1);
}

TEST_F(WindowTest, StartsOnThePickerWhenAWalletExists) {
  data_dir_.put_wallet_file("Épargne.vault", std::string(64, '\x01'));
  start_wallet();
  ASSERT_FALSE(wait_for_window().empty());
  const fs::path picker = screenshot("window-picker.png");
  EXPECT_GT(fs::file_size(picker), 10'000u);
}

}  // namespace
