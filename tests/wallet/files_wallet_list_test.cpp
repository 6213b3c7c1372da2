/*
 * Exercises the operations that treat the wallet folder as a whole: listing wallets by their vault
 * files, moving legacy files to current names, tidying leftovers of interrupted saves, and
 * deleting one wallet. Control overlaps between them, as list_wallets() migrates before it lists
 * and delete_wallet() also clears stale temporaries. Each test lays out files, runs an operation
 * and inspects the folder. Two rules recur: existing files are not overwritten, and symbolic links
 * are not followed to files outside the folder.
 */
#include "wallet/files/wallet_list.h"

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/support/temp_data_dir.h"
#include "wallet/files/atomic_file.h"
#include "wallet/files/wallet_paths.h"

namespace orbanite {
namespace {

namespace fs = std::filesystem;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using ::testing::UnorderedElementsAreArray;
using testing::TempDataDirTest;

class WalletListTest : public TempDataDirTest {};

TEST_F(WalletListTest, FreshSystemListsNothingAndCreatesNothing) {
  EXPECT_THAT(list_wallets(), IsEmpty());
  EXPECT_FALSE(fs::exists(data_dir_.wallet_folder()));
}

TEST_F(WalletListTest, ListsTheStemOfEveryVaultFile) {
  struct Case {
    std::vector<std::string> files;
    std::vector<std::string> wallets;
  };
  // A wallet exists only through its vault: a.wots adds nothing to a.vault, b.cache nothing to
  // b.vault, and c.vault.bak does not end in the suffix.
  const std::vector<Case> cases = {
      {{"a.vault", "b.vault", "notes.txt", "c.vault.bak", "a.wots", "b.cache"}, {"a", "b"}},
      // Only the final suffix goes: this is wallet "x.vault", not wallet x.
      {{"x.vault.vault", "x.vault"}, {"x.vault", "x"}},
      // Files that cannot be a wallet's: hidden, empty stem.
      {{".vault", ".cache.vault", "vault"}, {}},
  };
  for (const auto& c : cases) {
    // list_wallets() takes no folder, so each case gets a new data directory in which the previous
    // case's files cannot show up.
    testing::TempDataDir dir;
    for (const auto& file : c.files) dir.put_wallet_file(file, "contenu");
    // Directory iteration has no defined order, so the names are compared as a set.
    EXPECT_THAT(list_wallets(), UnorderedElementsAreArray(c.wallets));
  }
}

TEST_F(WalletListTest, LegacyFilesMoveToPrincipalAndListAtOnce) {
  data_dir_.put_wallet_file(".orbanite_vault", "ancien coffre");
  data_dir_.put_wallet_file(".orbanite_spends", "anciennes dépenses");
  data_dir_.put_wallet_file(".orbanite_wots_index", "41");
  data_dir_.put_wallet_file("autre.vault", "autre");

  // The migration has to run before the folder is read, otherwise Principal would appear only on
  // the second call.
  EXPECT_THAT(list_wallets(), UnorderedElementsAre("Principal", "autre"));
  EXPECT_EQ(data_dir_.wallet_file("Principal.vault"), "ancien coffre");
  EXPECT_EQ(data_dir_.wallet_file("Principal.spends"), "anciennes dépenses");
  EXPECT_EQ(data_dir_.wallet_file("Principal.wots"), "41");
  for (const char* legacy : {".orbanite_vault", ".orbanite_spends", ".orbanite_wots_index"}) {
    EXPECT_FALSE(fs::exists(data_dir_.wallet_folder() / legacy)) << legacy;
  }
  // Nothing is left to move the next time.
  EXPECT_THAT(list_wallets(), UnorderedElementsAre("Principal", "autre"));
}

// A current Principal wallet and a legacy one side by side: neither vault
// nor index may be lost, so the legacy set moves under a free name together.
TEST_F(WalletListTest, LegacyMigrationNeverReplacesExistingFiles) {
  data_dir_.put_wallet_file("Principal.vault", "coffre actuel");
  data_dir_.put_wallet_file("Principal.wots", "900");
  data_dir_.put_wallet_file(".orbanite_vault", "ancien coffre");
  data_dir_.put_wallet_file(".orbanite_wots_index", "41");

  // Both Principal names are taken, so the legacy pair gets the suffix "-ancien". Vault and index
  // must stay paired, because the index records which of that vault's one-time keys are spent.
  EXPECT_THAT(list_wallets(), UnorderedElementsAre("Principal", "Principal-ancien"));
  EXPECT_EQ(data_dir_.wallet_file("Principal.vault"), "coffre actuel");
  EXPECT_EQ(data_dir_.wallet_file("Principal.wots"), "900");
  EXPECT_EQ(data_dir_.wallet_file("Principal-ancien.vault"), "ancien coffre");
  EXPECT_EQ(data_dir_.wallet_file("Principal-ancien.wots"), "41");
  EXPECT_FALSE(fs::exists(data_dir_.wallet_folder() / ".orbanite_vault"));
}

TEST_F(WalletListTest, LegacyMigrationTakesTheNextFreeNameWhenTheFirstIsTaken) {
  // No vault stands in the way here, only index files. Principal.wots rules out the first name and
  // Principal-ancien.wots the second, so vault and index both land on Principal-ancien-2.
  data_dir_.put_wallet_file("Principal.wots", "900");
  data_dir_.put_wallet_file("Principal-ancien.wots", "7");
  data_dir_.put_wallet_file(".orbanite_wots_index", "41");
  data_dir_.put_wallet_file(".orbanite_vault", "ancien coffre");

  // Principal and Principal-ancien are not listed because they have an index but no vault.
  EXPECT_THAT(list_wallets(), UnorderedElementsAre("Principal-ancien-2"));
  EXPECT_EQ(data_dir_.wallet_file("Principal.wots"), "900");
  EXPECT_EQ(data_dir_.wallet_file("Principal-ancien.wots"), "7");
  EXPECT_EQ(data_dir_.wallet_file("Principal-ancien-2.wots"), "41");
  EXPECT_EQ(data_dir_.wallet_file("Principal-ancien-2.vault"), "ancien coffre");
}

// Only the names the legacy files would take count: an existing
// Principal.spends does not push a lone legacy vault aside.
TEST_F(WalletListTest, LegacyVaultMovesToPrincipalWhenOnlyOtherKindsExist) {
  // The lone legacy vault needs only the name Principal.vault, so this cache does not make
  // Principal count as taken.
  data_dir_.put_wallet_file("Principal.cache", "{}");
  data_dir_.put_wallet_file(".orbanite_vault", "ancien coffre");
  EXPECT_THAT(list_wallets(), UnorderedElementsAre("Principal"));
  EXPECT_EQ(data_dir_.wallet_file("Principal.vault"), "ancien coffre");
}

// The moved files are narrowed to their owner, but a legacy file that is a
// link keeps its target's permissions: that file lies outside the folder.
TEST_F(WalletListTest, LegacyMigrationNarrowsFilesButNotTheTargetsOfLinks) {
  data_dir_.put_wallet_file(".orbanite_vault", "ancien coffre");
  ::chmod((data_dir_.wallet_folder() / ".orbanite_vault").c_str(), 0644);
  const fs::path outside = data_dir_.root() / "sauvegarde.wots";
  std::ofstream(outside) << "41";
  ::chmod(outside.c_str(), 0644);
  fs::create_symlink(outside, data_dir_.wallet_folder() / ".orbanite_wots_index");

  EXPECT_THAT(list_wallets(), UnorderedElementsAre("Principal"));
  struct stat info {};
  // lstat examines the entry itself, so the mode read is that of the moved file and not of
  // something it points to.
  ASSERT_EQ(::lstat((data_dir_.wallet_folder() / "Principal.vault").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // The link is renamed as a link; it is not replaced by a copy of its target.
  EXPECT_TRUE(fs::is_symlink(data_dir_.wallet_folder() / "Principal.wots"));
  ASSERT_EQ(::stat(outside.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}

// Keeps only the nine permission bits. stat follows links, so given a link this would report the
// target's mode.
mode_t mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 0777;
}

// Goes by names alone, so a link with a matching name is counted too. The iterator throws if the
// folder does not exist.
std::vector<std::string> temporaries_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    if (is_temporary_file_name(entry.path().filename().string())) names.push_back(entry.path().filename().string());
  return names;
}

// The files a save leaves behind when the process is killed in the middle:
// a child saves in a loop until it is killed with SIGKILL.
TEST_F(WalletListTest, TidyRemovesTheTemporariesOfASaveKilledMidWrite) {
  // Without the folder every save in the child would fail at once and leave nothing behind.
  ASSERT_TRUE(ensure_wallet_folder().ok());
  const fs::path target = data_dir_.wallet_folder() / "Principal.cache";
  std::size_t left = 0;
  // Whether the kill lands inside a write is a matter of timing, so up to 20 children are tried,
  // with the wait growing from 30 to 220 ms.
  for (int attempt = 0; attempt < 20 && left == 0; ++attempt) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // 4 MiB makes each write long enough for the kill to have a good chance of falling between
      // creating the temporary and renaming it.
      const std::string content(std::size_t{4} << 20, 'c');
      // The child must never leave this loop, or it would go on to run the remaining tests as a
      // second copy of the program.
      for (;;) (void)write_file_atomically(target, std::string_view(content));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30 + 10 * attempt));
    ::kill(child, SIGKILL);
    // Reaping the child ensures it is gone before the count: it can write no more, and the kernel
    // has dropped its file locks.
    int status = 0;
    ::waitpid(child, &status, 0);
    left = temporaries_in(data_dir_.wallet_folder()).size();
  }
  // Stops here if nothing was left behind, since the check after tidying would then pass without
  // proving anything.
  ASSERT_GT(left, 0u) << "no save was caught in the middle";

  tidy_wallet_folder();
  EXPECT_THAT(temporaries_in(data_dir_.wallet_folder()), IsEmpty());
}

TEST_F(WalletListTest, TidyRemovesOnlyUnheldTemporariesAndNeverFollowsLinks) {
  // A temporary's name has six characters between ".orbanite-" and ".tmp". "long123" has seven and
  // the fourth file lacks the leading dot, so both count as foreign files and must stay.
  data_dir_.put_wallet_file(".orbanite-Ab12Cd.tmp", "copie du cache");
  data_dir_.put_wallet_file(".orbanite-held01.tmp", "sauvegarde en cours");
  data_dir_.put_wallet_file(".orbanite-long123.tmp", "autre nom");
  data_dir_.put_wallet_file("orbanite-Ab12Cd.tmp", "autre nom");
  const fs::path outside = data_dir_.root() / "ailleurs.tmp";
  std::ofstream(outside) << "hors du dossier";
  fs::create_symlink(outside, data_dir_.wallet_folder() / ".orbanite-Link01.tmp");
  // A save in progress holds its temporary locked.
  const int held = ::open((data_dir_.wallet_folder() / ".orbanite-held01.tmp").c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  // flock belongs to the open file description, so the attempt made by tidy_wallet_folder()
  // conflicts with this lock even within one process.
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  tidy_wallet_folder();
  // The link stays although nobody holds it, and its target is checked below.
  EXPECT_THAT(temporaries_in(data_dir_.wallet_folder()),
              UnorderedElementsAre(".orbanite-held01.tmp", ".orbanite-Link01.tmp"));
  EXPECT_EQ(data_dir_.wallet_file(".orbanite-long123.tmp"), "autre nom");
  EXPECT_EQ(data_dir_.wallet_file("orbanite-Ab12Cd.tmp"), "autre nom");
  EXPECT_TRUE(fs::exists(outside));
  ::close(held);

  // With the lock released, the formerly held file is as stale as this new one, and deleting a
  // wallet must clear both. No file of Principal exists, yet the deletion succeeds.
  data_dir_.put_wallet_file(".orbanite-Zz99zz.tmp", "copie des secrets");
  ASSERT_TRUE(delete_wallet("Principal").ok());
  EXPECT_THAT(temporaries_in(data_dir_.wallet_folder()), UnorderedElementsAre(".orbanite-Link01.tmp"));
}

// Files written by an older version, or by hand, may be open to others.
TEST_F(WalletListTest, TidyNarrowsTheFilesOfTheFolderButNotTheTargetsOfLinks) {
  // The last name belongs to no single wallet, which shows that the narrowing covers more than
  // per-wallet files.
  for (const char* name : {"Principal.vault", "Principal.wots", "Principal.cache", "active_swaps_cache.json"}) {
    data_dir_.put_wallet_file(name, "x");
    ::chmod((data_dir_.wallet_folder() / name).c_str(), 0644);
  }
  const fs::path outside = data_dir_.root() / "sauvegarde.cache";
  std::ofstream(outside) << "x";
  ::chmod(outside.c_str(), 0644);
  fs::create_symlink(outside, data_dir_.wallet_folder() / "Lien.cache");

  tidy_wallet_folder();
  for (const char* name : {"Principal.vault", "Principal.wots", "Principal.cache", "active_swaps_cache.json"})
    EXPECT_EQ(mode_of(data_dir_.wallet_folder() / name), 0600u) << name;
  // A chmod through the link would have changed this file, as chmod follows links.
  EXPECT_EQ(mode_of(outside), 0644u);
  EXPECT_TRUE(fs::is_symlink(data_dir_.wallet_folder() / "Lien.cache"));
}

TEST_F(WalletListTest, DeleteRemovesTheFilesOfThatWalletOnly) {
  const std::vector<std::string> own = {"Épargne.vault",      "Épargne.spends",            "Épargne.wots",
                                        "Épargne.cache",      "Épargne_chain.json",        "Épargne_swap_secrets.json",
                                        "Épargne_ons_requests.json"};
  for (const auto& file : own) data_dir_.put_wallet_file(file, "x");
  // The "x" written by the loop is not readable JSON, so the file would be kept as possibly
  // holding a secret. An empty object lets it go.
  data_dir_.put_wallet_file("Épargne_swap_secrets.json", "{}");  // no secret in it
  // This name begins with the deleted one, so matching by prefix would take it too.
  data_dir_.put_wallet_file("Épargne2.vault", "voisin");
  data_dir_.put_wallet_file("active_swaps_cache.json", "[]");

  auto deleted = delete_wallet("Épargne");
  ASSERT_TRUE(deleted.ok()) << deleted.error();
  EXPECT_EQ(deleted->text, "Le portefeuille 'Épargne' a été supprimé.");
  EXPECT_EQ(deleted->kept_swap_secrets, "");
  for (const auto& file : own) EXPECT_FALSE(fs::exists(data_dir_.wallet_folder() / file)) << file;
  EXPECT_EQ(data_dir_.wallet_file("Épargne2.vault"), "voisin");
  EXPECT_EQ(data_dir_.wallet_file("active_swaps_cache.json"), "[]");

  // Again, with nothing left: the same text.
  auto again = delete_wallet("Épargne");
  // Deleting is repeatable: files that are already missing do not count as failures.
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->text, "Le portefeuille 'Épargne' a été supprimé.");
}

// A swap secret is the only claim on what its swap pays: the file that may
// hold one outlives the wallet, and the result names it.
TEST_F(WalletListTest, DeleteKeepsASwapSecretsFileThatMayHoldASecret) {
  const struct {
    std::string contents;
    bool kept;
  } cases[] = {
      {"{}", false},
      {R"({"9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08":"00ff"})", true},
      {"{\"tronqué", true},  // unreadable: it may hold one
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.contents);
    data_dir_.put_wallet_file("Achat.vault", "coffre");
    data_dir_.put_wallet_file("Achat_swap_secrets.json", c.contents);
    auto deleted = delete_wallet("Achat");
    ASSERT_TRUE(deleted.ok()) << deleted.error();
    EXPECT_FALSE(fs::exists(data_dir_.wallet_folder() / "Achat.vault"));
    // The file goes only when it parses and is empty; content that cannot be read is treated like
    // a secret.
    EXPECT_EQ(fs::exists(data_dir_.wallet_folder() / "Achat_swap_secrets.json"), c.kept);
    EXPECT_EQ(deleted->text, "Le portefeuille 'Achat' a été supprimé.");
    // The result carries the bare file name, without its folder.
    EXPECT_EQ(deleted->kept_swap_secrets, c.kept ? "Achat_swap_secrets.json" : "");
    if (c.kept) {
      EXPECT_EQ(data_dir_.wallet_file("Achat_swap_secrets.json"), c.contents);
    }
    // Also runs when the file is already gone, which fs::remove reports as false without raising
    // an error.
    fs::remove(data_dir_.wallet_folder() / "Achat_swap_secrets.json");
  }
}

// The wallet listed as "x.vault" owns x.vault.vault; deleting it must not
// take wallet x with it.
TEST_F(WalletListTest, DeletingADoubleSuffixWalletKeepsItsNeighbour) {
  // The suffix is appended to the name as given: "x.vault" leads to "x.vault.vault". Stripping the
  // suffix first would hit the neighbour's file "x.vault".
  data_dir_.put_wallet_file("x.vault.vault", "double");
  data_dir_.put_wallet_file("x.vault", "simple");
  ASSERT_TRUE(delete_wallet("x.vault").ok());
  EXPECT_FALSE(fs::exists(data_dir_.wallet_folder() / "x.vault.vault"));
  EXPECT_EQ(data_dir_.wallet_file("x.vault"), "simple");
  EXPECT_THAT(list_wallets(), UnorderedElementsAre("x"));
}

TEST_F(WalletListTest, DeleteReportsTheFilesItCouldNotRemove) {
  data_dir_.put_wallet_file("Principal.vault", "x");
  // A directory with something in it cannot be removed like a file, whatever the user's rights, so
  // this failure is reproducible.
  fs::create_directories(data_dir_.wallet_folder() / "Principal_chain.json" / "dedans");

  auto deleted = delete_wallet("Principal");
  ASSERT_FALSE(deleted.ok());
  EXPECT_NE(deleted.error().find("Principal_chain.json"), std::string::npos) << deleted.error();
  EXPECT_NE(deleted.error().find("os error"), std::string::npos) << deleted.error();
  // One failure does not stop the deletion, and the message lists only what remains.
  EXPECT_EQ(deleted.error().find("Principal.vault"), std::string::npos) << "the vault was removed";
  EXPECT_FALSE(fs::exists(data_dir_.wallet_folder() / "Principal.vault"));
}

TEST_F(WalletListTest, DeleteRefusesNamesThatLeaveTheFolder) {
  const fs::path victim = data_dir_.data_home() / "victime.vault";
  std::ofstream(victim) << "à garder";
  // The folder has to exist: a path through ".." does not resolve from a missing directory, and
  // the victim would then survive even without a name check.
  fs::create_directories(data_dir_.wallet_folder());
  for (const std::string name : {"../victime", "../../data/victime", "/tmp/x", ""}) {
    EXPECT_FALSE(delete_wallet(name).ok()) << name;
  }
  EXPECT_TRUE(fs::exists(victim));
}

TEST_F(WalletListTest, DeleteWithoutDataDirectoryFails) {
  ::unsetenv("XDG_DATA_HOME");
  ::setenv("HOME", "", 1);
  if (data_directory().has_value()) GTEST_SKIP() << "the account has a home folder";
  auto deleted = delete_wallet("Principal");
  ASSERT_FALSE(deleted.ok());
  // The wording differs from the path builders' message for the same condition.
  EXPECT_EQ(deleted.error(), "Impossible d'accéder au dossier système.");
}

}  // namespace
}  // namespace orbanite
