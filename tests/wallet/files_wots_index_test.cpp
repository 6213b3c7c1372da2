/*
 * Checks the small text file that records a wallet's next unused one-time key index. Loading takes
 * the larger of the stored and the given value and falls back to the given one for anything it
 * cannot use, so it has no failure to report. Saving does report failure, because a caller must
 * not go on without a stored index. As with the cache, saving needs a folder that vault_path has
 * already created.
 */
#include "wallet/files/wots_index_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include "tests/support/temp_data_dir.h"
#include "wallet/files/active_wallet.h"
#include "wallet/files/wallet_paths.h"

namespace orbanite {
namespace {

namespace fs = std::filesystem;
using testing::TempDataDirTest;

class WotsIndexFileTest : public TempDataDirTest {};

TEST_F(WotsIndexFileTest, LoadGivesTheLargerOfTheGivenAndTheStoredIndex) {
  struct Case {
    std::string content;
    std::uint32_t given;
    std::uint32_t expected;
  };
  // Blanks around the number, one plus sign and leading zeros are accepted. A minus sign, inner
  // blanks, hexadecimal and values above 4294967295 make the file unusable: "1 2" with 0 given
  // stays 0 and does not become 1.
  const std::vector<Case> cases = {
      {" 17 \n", 5, 17}, {"3", 5, 5},         {"+9", 0, 9},         {"4294967295", 0, 4294967295u},
      {"-1", 5, 5},      {"abc", 5, 5},       {"4294967296", 5, 5}, {"", 5, 5},
      {"++9", 5, 5},     {"1 2", 0, 0},       {"0x10", 5, 5},       {"00012", 0, 12},
      {"\t8\r\n", 2, 8}, {"99999999999999999999", 1, 1},
  };
  for (const auto& c : cases) {
    data_dir_.put_wallet_file("Principal.wots", c.content);
    EXPECT_EQ(load_wots_index("Principal", c.given), c.expected) << "'" << c.content << "'";
  }
}

TEST_F(WotsIndexFileTest, LoadWithoutFileOrFolderGivesTheGivenIndex) {
  EXPECT_EQ(load_wots_index("Principal", 8), 8u);
  // A refused name behaves like a missing file.
  EXPECT_EQ(load_wots_index("../x", 8), 8u);
}

// The index is read on the frame: a FIFO in its place must not block it.
TEST_F(WotsIndexFileTest, LoadGivesTheGivenIndexAtOnceForAFifoOrAHugeFile) {
  ASSERT_TRUE(vault_path("Principal").ok());
  const fs::path index = data_dir_.wallet_folder() / "Principal.wots";
  ASSERT_EQ(::mkfifo(index.c_str(), 0600), 0);
  // Runs on another thread so that a blocked read can be noticed by the timeout.
  auto loaded = std::async(std::launch::async, [] { return load_wots_index("Principal", 6); });
  if (loaded.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // Opening the write end releases a reader stuck in open. Without it, the destructor of the
    // future would wait forever when FAIL returns. O_NONBLOCK keeps this open from waiting in
    // turn.
    const int writer = ::open(index.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
    FAIL() << "the load blocked on the FIFO";
  }
  EXPECT_EQ(loaded.get(), 6u);

  fs::remove(index);
  // Trimming would give 12, which is larger than 6, so the result 6 shows that the file is
  // rejected for its size.
  data_dir_.put_wallet_file("Principal.wots", std::string(4096, ' ') + "12");
  EXPECT_EQ(load_wots_index("Principal", 6), 6u);
}

TEST_F(WotsIndexFileTest, SaveWritesBareDigitsInAPrivateFile) {
  ASSERT_TRUE(vault_path("Principal").ok());  // the folder exists once a vault was made
  // Covers both ends of the 32-bit range; each save replaces the digits of the one before.
  for (std::uint32_t index : {0u, 7u, 4294967295u}) {
    ASSERT_TRUE(save_wots_index("Principal", index).ok());
    EXPECT_EQ(data_dir_.wallet_file("Principal.wots"), std::to_string(index));
    EXPECT_EQ(load_wots_index("Principal", 0), index);
  }
  struct stat info {};
  ASSERT_EQ(::stat((data_dir_.wallet_folder() / "Principal.wots").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// A lost index lets the next operation sign with a used one-time key: the
// caller must learn that the save failed.
TEST_F(WotsIndexFileTest, SaveFailureIsReported) {
  auto no_folder = save_wots_index("Principal", 3);
  ASSERT_FALSE(no_folder.ok());
  EXPECT_NE(no_folder.error().find("Index WOTS"), std::string::npos) << no_folder.error();

  // The entry inside keeps the directory from being replaced by a rename, so the save fails at its
  // last step.
  fs::create_directories(data_dir_.wallet_folder() / "Principal.wots" / "bloque");
  auto blocked = save_wots_index("Principal", 3);
  ASSERT_FALSE(blocked.ok());
  EXPECT_NE(blocked.error().find("os error"), std::string::npos) << blocked.error();

  EXPECT_FALSE(save_wots_index("../Principal", 3).ok());
}

// The wallet a task started with keeps its index, whatever wallet the user
// switches to meanwhile.
TEST_F(WotsIndexFileTest, SaveGoesToTheNamedWalletNotTheCurrentOne) {
  ASSERT_TRUE(vault_path("A").ok());
  const std::string started_with = get_active_wallet();
  ASSERT_TRUE(set_active_wallet("B").ok());
  ASSERT_TRUE(save_wots_index(started_with, 12).ok());
  // The file name is built from whichever wallet was current at the start, not from an assumed
  // one.
  EXPECT_EQ(data_dir_.wallet_file(started_with + ".wots"), "12");
  EXPECT_FALSE(fs::exists(data_dir_.wallet_folder() / "B.wots"));
  EXPECT_EQ(load_wots_index(0), 0u);  // the current wallet, B, has none
}

}  // namespace
}  // namespace orbanite
