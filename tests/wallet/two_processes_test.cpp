// Two processes on one data folder: neither may take the other's one-time
// key, nor drop the other's swap secret.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "primitives/records/wallet_records.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_data_dir.h"
#include "wallet/files/ons_request_file.h"
#include "wallet/files/wallet_paths.h"

#ifndef ORBANITE_FILE_RACE_PROBE
#error "ORBANITE_FILE_RACE_PROBE must name the program that writes the wallet's files"
#endif

namespace orbanite {
namespace {

using testing::ChildProcess;
using testing::TempDataDirTest;

constexpr int kRounds = 40;

class TwoProcessesTest : public TempDataDirTest {
 protected:
  // Runs the probe twice at once, each with its own arguments, and gives
  // what each printed.
  std::pair<std::string, std::string> run_both(const std::vector<std::string>& first,
                                               const std::vector<std::string>& second) {
    const std::filesystem::path out_a = data_dir_.root() / "a.out", out_b = data_dir_.root() / "b.out";
    const int fd_a = ::open(out_a.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int fd_b = ::open(out_b.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    {
      ChildProcess a(with_probe(first), {}, fd_a);
      ChildProcess b(with_probe(second), {}, fd_b);
      EXPECT_EQ(a.wait_exit(), 0);
      EXPECT_EQ(b.wait_exit(), 0);
    }
    ::close(fd_a);
    ::close(fd_b);
    return {read(out_a), read(out_b)};
  }

 private:
  static std::vector<std::string> with_probe(std::vector<std::string> args) {
    args.insert(args.begin(), ORBANITE_FILE_RACE_PROBE);
    return args;
  }
  static std::string read(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

TEST_F(TwoProcessesTest, BurnsOfOneWalletNeverShareAKey) {
  data_dir_.put_wallet_file("Principal.wots", "0");
  const auto [a, b] = run_both({"burn", "Principal", std::to_string(kRounds)},
                               {"burn", "Principal", std::to_string(kRounds)});
  std::set<std::uint32_t> indices;
  int burned = 0;
  for (const std::string& printed : {a, b}) {
    std::istringstream lines(printed);
    for (std::uint32_t index = 0; lines >> index; ++burned) indices.insert(index);
  }
  EXPECT_EQ(burned, 2 * kRounds);
  EXPECT_EQ(indices.size(), static_cast<std::size_t>(burned));  // no index handed out twice
  EXPECT_EQ(data_dir_.wallet_file("Principal.wots"), std::to_string(*indices.rbegin() + 1));
}

TEST_F(TwoProcessesTest, SwapSecretsSavedAtOnceAreAllKept) {
  data_dir_.put_wallet_file("Principal_swap_secrets.json", "{}");
  const std::string path = (data_dir_.wallet_folder() / "Principal_swap_secrets.json").string();
  (void)run_both({"secrets", path, std::to_string(kRounds), "a"}, {"secrets", path, std::to_string(kRounds), "b"});
  auto secrets = read_swap_secrets(data_dir_.wallet_file("Principal_swap_secrets.json"));
  ASSERT_TRUE(secrets.ok()) << secrets.error();
  EXPECT_EQ(secrets->size(), static_cast<std::size_t>(2 * kRounds));
  for (const char* tag : {"a", "b"}) {
    for (int round = 0; round < kRounds; ++round) {
      const std::string name = std::string(tag) + "-" + std::to_string(round);
      const auto found = secrets->find(name);
      ASSERT_NE(found, secrets->end()) << name << " lost";
      EXPECT_EQ(found->second.view(), name);
    }
  }
}

// Both processes record one request per key, each naming its own domain. A
// lost record would let a later purchase sign another request with a key
// that has signed one; two records of one key would let both go out. So each
// key keeps one request, and both processes were told which.
TEST_F(TwoProcessesTest, SignedNameRequestsRecordedAtOnceKeepOnePerKey) {
  std::filesystem::create_directories(data_dir_.wallet_folder());
  const auto [a, b] = run_both({"requests", "Principal", std::to_string(kRounds), "a"},
                               {"requests", "Principal", std::to_string(kRounds), "b"});
  auto recorded = load_signed_ons_requests("Principal");
  ASSERT_TRUE(recorded.ok()) << recorded.error();
  ASSERT_EQ(recorded->size(), static_cast<std::size_t>(kRounds));
  std::istringstream told_a(a), told_b(b);
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    const auto kept = signed_ons_request_by(*recorded, "key-" + std::to_string(round));
    ASSERT_TRUE(kept.has_value());
    std::string name_a, name_b;
    told_a >> name_a;
    told_b >> name_b;
    EXPECT_EQ(name_a, kept->domain_name);
    EXPECT_EQ(name_b, kept->domain_name);
  }
}

}  // namespace
}  // namespace orbanite
