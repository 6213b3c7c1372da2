/*
 * Checks where a wallet's files go. The data directory comes from XDG_DATA_HOME or a home folder,
 * and each path builder joins a validated wallet name to its own suffix inside the wallet folder.
 * Two of the builders also create that folder, while the cache, chain and index builders only
 * compute a path. The tests steer all this through process environment variables, so they depend
 * on the temporary folder the fixture sets up before each one.
 */
#include "wallet/files/wallet_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/temp_data_dir.h"
#include "wallet/files/active_wallet.h"
#include "wallet/files/wallet_name.h"

namespace orbanite {
namespace {

namespace fs = std::filesystem;
using testing::TempDataDirTest;

// The mask 07777 drops the file type but keeps the setuid, setgid and sticky bits, so a comparison
// with 0700 also fails on a stray special bit. A failed stat returns 0 from the zeroed struct.
mode_t mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// Reads the account database rather than HOME, so it still gives an answer after a test has
// emptied HOME.
std::string account_home() {
  passwd* entry = ::getpwuid(::getuid());
  return entry != nullptr ? entry->pw_dir : "";
}

class DataDirectoryTest : public TempDataDirTest {};

TEST_F(DataDirectoryTest, FollowsXdgWhenAbsoluteElseHome) {
  struct Case {
    const char* xdg;  // nullptr: unset
    const char* home;
    std::string expected;
  };
  // The cases keep pointers into this string, so it must outlive them.
  const std::string home = data_dir_.home().string();
  const std::vector<Case> cases = {
      {"/srv/données", home.c_str(), "/srv/données"},
      {"relatif/data", home.c_str(), home + "/.local/share"},
      {"", home.c_str(), home + "/.local/share"},
      {nullptr, home.c_str(), home + "/.local/share"},
      {nullptr, "", account_home() + "/.local/share"},
  };
  for (const auto& c : cases) {
    // An unset variable and an empty one are separate cases, and setenv cannot express the first.
    if (c.xdg) {
      ::setenv("XDG_DATA_HOME", c.xdg, 1);
    } else {
      ::unsetenv("XDG_DATA_HOME");
    }
    ::setenv("HOME", c.home, 1);
    // Called again after every change of environment, so a value remembered from an earlier case
    // would fail here.
    auto dir = data_directory();
    ASSERT_TRUE(dir.has_value()) << (c.xdg ? c.xdg : "(unset)");
    EXPECT_EQ(dir->string(), c.expected);
  }
}

TEST_F(DataDirectoryTest, BuildersNameTheWalletsFilesInItsFolder) {
  const fs::path folder = data_dir_.wallet_folder();
  EXPECT_EQ(*vault_path("Épargne"), folder / "Épargne.vault");
  EXPECT_EQ(*swap_secrets_path("Épargne"), folder / "Épargne_swap_secrets.json");
  EXPECT_EQ(*wallet_cache_path("Épargne"), folder / "Épargne.cache");
  EXPECT_EQ(*chain_cache_path("Épargne"), folder / "Épargne_chain.json");
  EXPECT_EQ(*wots_index_path("Épargne"), folder / "Épargne.wots");
  EXPECT_EQ(*active_swaps_cache_path(), folder / "active_swaps_cache.json");
  // The builder called without a name must pick up the active wallet.
  ASSERT_TRUE(set_active_wallet("Courant").ok());
  EXPECT_EQ(*swap_secrets_path(), folder / "Courant_swap_secrets.json");
}

TEST_F(DataDirectoryTest, OnlyTheVaultAndSwapSecretsBuildersCreateThePrivateFolder) {
  // Under the umask set next, a folder made with default permissions would end up 0755, so the
  // 0700 expected below has to come from the builder itself.
  const fs::path folder = data_dir_.wallet_folder();
  ::umask(022);
  // The braced list compiles only while the builders share one signature and none is overloaded.
  for (auto builder : {wallet_cache_path, chain_cache_path, wots_index_path}) {
    ASSERT_TRUE(builder("Principal").ok());
    EXPECT_FALSE(fs::exists(folder));
  }
  ASSERT_TRUE(vault_path("Principal").ok());
  ASSERT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(mode_of(folder), 0700u);

  // A folder left open by an earlier version is closed again.
  ::chmod(folder.c_str(), 0755);
  ASSERT_TRUE(swap_secrets_path("Principal").ok());
  EXPECT_EQ(mode_of(folder), 0700u);
}

TEST_F(DataDirectoryTest, NoDataDirectoryFailsEveryBuilder) {
  ::unsetenv("XDG_DATA_HOME");
  ::setenv("HOME", "", 1);
  // Emptying HOME is not enough where the account database names a home folder, because
  // data_directory() falls back to it.
  if (!account_home().empty()) GTEST_SKIP() << "the account has a home folder";
  auto path = vault_path("Principal");
  ASSERT_FALSE(path.ok());
  EXPECT_EQ(path.error(), "Impossible de trouver le dossier système");
}

TEST_F(DataDirectoryTest, FolderThatCannotBeCreatedGivesTheSystemError) {
  // A file where the data directory's parent should be.
  std::ofstream(data_dir_.root() / "fichier") << "x";
  ::setenv("XDG_DATA_HOME", (data_dir_.root() / "fichier" / "data").c_str(), 1);
  // Error 20 is ENOTDIR on Linux: a component of the path is a regular file.
  auto path = vault_path("Principal");
  ASSERT_FALSE(path.ok());
  EXPECT_NE(path.error().find("(os error 20)"), std::string::npos) << path.error();
}

// Names typed by the user that would form a path outside the wallet folder,
// a hidden file, or a file name the system refuses.
TEST_F(DataDirectoryTest, HostileWalletNamesAreRefusedByEveryBuilder) {
  // The NUL case passes its length, otherwise the string would end at "a". The bytes c2 85 encode
  // the control character U+0085, and the last name is one byte over the limit.
  const std::vector<std::string> names = {
      "",
      "..",
      ".",
      "../../../../tmp/orbanite-evil",
      "sous/dossier",
      "/etc/passwd",
      "a\\b",
      ".cache",
      std::string("a\0b", 3),
      "ligne\nsuivante",
      "tab\tulation",
      "\x7f",
      "c1\xc2\x85",
      "\xff\xfe",
      "\xc0\xaf",  // overlong "/"
      std::string(kMaxWalletNameBytes + 1, 'n'),
  };
  for (const auto& name : names) {
    for (auto builder : {vault_path, swap_secrets_path, wallet_cache_path, chain_cache_path, wots_index_path}) {
      auto path = builder(name);
      ASSERT_FALSE(path.ok()) << "accepted: " << name;
      // rfind with position 0 can match only at the start, so this is a prefix test.
      EXPECT_EQ(path.error().rfind("❌", 0), 0u) << path.error();
    }
    EXPECT_FALSE(set_active_wallet(name).ok()) << name;
  }
  EXPECT_EQ(get_active_wallet(), "Principal");
  // vault_path creates the folder for a good name, so its absence shows that names are checked
  // before anything is created.
  EXPECT_FALSE(fs::exists(data_dir_.wallet_folder())) << "a refused name created the folder";
}

TEST_F(DataDirectoryTest, OrdinaryNamesUpToTheLongestFileNameWork) {
  // Dots are refused only at the start of a name; inside one, even doubled, they are ordinary
  // characters.
  const std::vector<std::string> names = {"Principal", "Épargne 2024", "x.vault", "with..dots", "名前",
                                          std::string(kMaxWalletNameBytes, 'n')};
  for (const auto& name : names) {
    // This builder also creates the folder, which the ofstream below needs because it makes no
    // directories.
    auto path = swap_secrets_path(name);
    ASSERT_TRUE(path.ok()) << name << ": " << path.error();
    // The longest of the wallet's file names can really be created.
    std::ofstream out(*path);
    EXPECT_TRUE(out.good()) << name;
  }
}

// Without its own temporary folder a test would run on the user's real
// wallets (and delete some): the support class must stop it instead.
TEST(TempDataDirSupport, StopsTheTestWhenNoTemporaryFolderCanBeMade) {
  // Copies the value, since the pointer from getenv may not survive a later setenv, and keeps
  // unset apart from empty.
  const auto saved = [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  };
  const auto tmpdir = saved("TMPDIR");
  ::setenv("XDG_DATA_HOME", "/srv/avant", 1);
  ::setenv("HOME", "/home/avant", 1);
  ::setenv("TMPDIR", "/proc", 1);  // a folder in which nothing can be created
  EXPECT_THROW(testing::TempDataDir(), std::runtime_error);
  // Later tests in this process need a usable temporary folder, so TMPDIR is put back before the
  // checks.
  if (tmpdir) {
    ::setenv("TMPDIR", tmpdir->c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  // The constructor has to fail before it redirects either variable.
  EXPECT_STREQ(std::getenv("XDG_DATA_HOME"), "/srv/avant");
  EXPECT_STREQ(std::getenv("HOME"), "/home/avant");
}

}  // namespace
}  // namespace orbanite
