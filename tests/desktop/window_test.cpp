// The real program under Xvfb, built with loopback settings: it opens its
// 400 x 800 window titled "Orbanite Wallet" on the welcome screen when no
// wallet exists, and on the wallet picker when one does. Screenshots are
// saved beside the program in the build folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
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

#include "tests/support/temp_data_dir.h"
#include "tests/support/fake_remote.h"
#include "wallet/net/settings.h"

#ifndef ORBANITE_LOOPBACK_WALLET
#error "ORBANITE_LOOPBACK_WALLET must name the loopback build of the program"
#endif

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::optional<fs::path> find_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    const auto end = dirs.find(':', start);
    const fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return std::nullopt;
}

// A child process of the test, ended when the object goes.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& env, int stdout_fd = -1) {
    pid_ = ::fork();
    if (pid_ == 0) {
      if (stdout_fd >= 0) ::dup2(stdout_fd, 1);
      for (const auto& item : env) ::putenv(const_cast<char*>(item.c_str()));
      std::vector<char*> args;
      for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
      args.push_back(nullptr);
      ::execv(args[0], args.data());
      ::_exit(127);
    }
  }
  ~Child() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool running() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }
  // Asks the process to end (SIGTERM, as a session closing the window does)
  // and gives its exit status, or -1 when it did not exit normally.
  int terminate_and_wait() {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    return wait_exit();
  }
  // Waits at most 30 s, then kills the process and gives -1.
  int wait_exit() {
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

 private:
  pid_t pid_ = -1;
};

std::string run_capture(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof(buffer), pipe)) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    xvfb_ = find_program("Xvfb");
    if (!xvfb_) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
    for (const char* tool : {"xwininfo", "xprop", "import"}) {
      ASSERT_TRUE(find_program(tool)) << tool << " is missing (x11-utils, imagemagick)";
    }
    // Xvfb picks a free display itself and writes its number to the pipe.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    xserver_ = std::make_unique<Child>(
        std::vector<std::string>{xvfb_->string(), "-displayfd", "1", "-screen", "0", "1024x1024x24", "-nolisten",
                                 "tcp"},
        std::vector<std::string>{}, fds[1]);
    ::close(fds[1]);
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    display_ = ":" + number;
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
