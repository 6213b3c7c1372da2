// The node's launch scripts: their exact bytes, where they go, their mode,
// and what is refused before anything is written.
#include "app/state/miner_script.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "app/texts/screen_texts.h"
#include "recording_launcher.h"
#include "tests/support/temp_data_dir.h"
#include "wallet/files/wallet_paths.h"
#include "wallet/net/settings.h"

namespace orbanite::app {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kAddress = "q83vEjRWeJq83vEjRWeJq83vEjRWeJA";  // base64url, 31 characters

// Binary mode keeps each byte as written, so the search for '\r' means something. A file that
// can't be opened reads as an empty string.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Uses lstat so that a link reports its own mode and not its target's. The mask keeps the
// permission bits with setuid, setgid and sticky, and drops the file type. A missing path gives 0.
mode_t mode_of(const fs::path& path) {
  struct stat info{};
  if (::lstat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

// The network settings are shared by the whole process. They are copied before the change and put
// back by the destructor, so the relay set here does not reach other tests.
class MinerScriptTest : public ::testing::Test {
 protected:
  MinerScriptTest() : saved_(net_settings()) {
    NetSettings settings = saved_;
    settings.ons_base_url = "http://relais.exemple:18100/ons";
    replace_net_settings(settings);
    // The home folder is where a script goes when none of the preferred folders exists, so it has
    // to be there before a test writes.
    fs::create_directories(data_dir_.home());
  }
  ~MinerScriptTest() override { replace_net_settings(saved_); }

  orbanite::testing::TempDataDir data_dir_;
  NetSettings saved_;
};

// The relay endpoint keeps the host of the base URL and replaces its port and path: port 18100 and
// "/ons" give way to 8000. The echo line shows the first 15 characters of the address, the command
// line all 31.
TEST_F(MinerScriptTest, BothScriptsByteForByte) {
  EXPECT_EQ(relay_endpoint(), "relais.exemple:8000");
  EXPECT_EQ(miner_script_text("linux", kAddress, relay_endpoint()),
            "#!/bin/bash\n"
            "\n"
            "# Lancement du Nœud Orbanite\n"
            "echo \"🔥 Démarrage du Nœud pour q83vEjRWeJq83vE...\"\n"
            "./orbanite_core 8001 q83vEjRWeJq83vEjRWeJq83vEjRWeJA relais.exemple:8000 --live\n");
  EXPECT_EQ(miner_script_text("windows", kAddress, relay_endpoint()),
            "@echo off\n"
            ":: Lancement du Nœud Orbanite\n"
            "echo 🔥 Demarrage du Noeud pour q83vEjRWeJq83vE...\n"
            "orbanite_core.exe 8001 q83vEjRWeJq83vEjRWeJq83vEjRWeJA relais.exemple:8000 --live\n"
            "pause\n");
  EXPECT_EQ(miner_script_file_name("linux"), "start_miner.sh");
  EXPECT_EQ(miner_script_file_name("windows"), "start_miner.bat");
  // A target that is neither of the two known names gets the batch file's name.
  EXPECT_EQ(miner_script_file_name("autre"), "start_miner.bat");
}

// A base without a scheme is still split at the slash, and an IPv6 host keeps its brackets, since
// its own colons could otherwise be taken for the one before the port.
TEST_F(MinerScriptTest, RelayHostOfEachBaseForm) {
  const struct {
    const char* base;
    const char* endpoint;
  } cases[] = {
      {"http://seed.orbanite.network/ons", "seed.orbanite.network:8000"},
      {"https://h:443", "h:8000"},
      {"http://[::1]:18100/ons", "[::1]:8000"},
      {"hote/ons", "hote:8000"},
  };
  for (const auto& c : cases) {
    NetSettings settings = saved_;
    settings.ons_base_url = c.base;
    replace_net_settings(settings);
    EXPECT_EQ(relay_endpoint(), c.endpoint) << c.base;
  }
}

// The folders are created from the least to the most preferred, so each new one takes over from
// the last. With none of them, the home folder itself is the answer.
TEST_F(MinerScriptTest, FolderIsTheFirstOfTheFourThatExists) {
  const fs::path home = data_dir_.home();
  EXPECT_EQ(miner_script_folder(home), home);
  fs::create_directories(home / "Bureau");
  EXPECT_EQ(miner_script_folder(home), home / "Bureau");
  fs::create_directories(home / "Desktop");
  EXPECT_EQ(miner_script_folder(home), home / "Desktop");
  fs::create_directories(home / "Téléchargements");
  EXPECT_EQ(miner_script_folder(home), home / "Téléchargements");
  // A plain file with a preferred name must not be chosen, as nothing could be written inside it,
  // so the answer stays the same.
  std::ofstream(home / "Downloads") << "un fichier, pas un dossier";
  EXPECT_EQ(miner_script_folder(home), home / "Téléchargements");
}

TEST_F(MinerScriptTest, WrittenWithMode0755WhateverTheMaskAndTarget) {
  fs::create_directories(data_dir_.home() / "Desktop");
  // Under this mask a file created with 0755 ends up as 0700, so the expected mode can only come
  // from setting it explicitly after creation. The mask belongs to the whole process and is put
  // back at the end.
  const mode_t saved_mask = ::umask(077);
  for (const char* target : {"linux", "windows"}) {
    SCOPED_TRACE(target);
    const auto written = write_miner_script(target, kAddress);
    ASSERT_TRUE(written) << written.error();
    const fs::path path = data_dir_.home() / "Desktop" / miner_script_file_name(target);
    EXPECT_EQ(written.value(), "Script généré avec succès dans :\n" + path.string());
    EXPECT_EQ(mode_of(path), 0755u);
    EXPECT_EQ(read_file(path), miner_script_text(target, kAddress, relay_endpoint()));
    // The Windows script has plain line feeds too, with no conversion on the way to the disk.
    EXPECT_EQ(read_file(path).find('\r'), std::string::npos);
  }
  ::umask(saved_mask);
}

// A link planted where the script goes is replaced, and what it pointed to
// is left alone.
TEST_F(MinerScriptTest, APlantedLinkIsReplacedNotFollowed) {
  const fs::path victim = data_dir_.root() / "victime";
  std::ofstream(victim) << "intact";
  ::chmod(victim.c_str(), 0600);
  // No preferred folder is made in this test, so the script goes straight into the home folder,
  // where the link waits under its name.
  const fs::path target = data_dir_.home() / "start_miner.sh";
  fs::create_symlink(victim, target);
  ASSERT_TRUE(write_miner_script("linux", kAddress));
  EXPECT_FALSE(fs::is_symlink(target));
  EXPECT_EQ(read_file(victim), "intact");
  // The victim keeps both its text and its mode: neither the write nor the change to 0755 may pass
  // through the link.
  EXPECT_EQ(mode_of(victim), 0600u);
  EXPECT_EQ(mode_of(target), 0755u);
}

TEST_F(MinerScriptTest, AddressThatIsNotBase64UrlIsRefused) {
  // Only the URL form of base64 passes, so '+', '/' and the padding '=' are refused along with
  // blanks, shell signs and the empty string. A line break matters most: what follows it would
  // become a command of its own in the script.
  for (const char* address : {"", "abc def", "a;rm -rf ~", "$(id)", "abc\n./x", "ab+/", "abc="}) {
    SCOPED_TRACE(address);
    const auto written = write_miner_script("linux", address);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), texts::kScriptBadAddress);
  }
  EXPECT_FALSE(fs::exists(data_dir_.home() / "start_miner.sh"));
}

TEST_F(MinerScriptTest, WriteFailureGivesTheSystemsText) {
  // A folder that isn't empty stands under the script's name, so a file can neither be opened
  // there nor renamed over it, whatever rights the user has.
  fs::create_directories(data_dir_.home() / "start_miner.sh" / "dedans");
  const auto written = write_miner_script("linux", kAddress);
  ASSERT_FALSE(written);
  EXPECT_TRUE(written.error().starts_with("Erreur d'écriture : ")) << written.error();
  // The prefix alone is not enough: the system's reason has to follow it.
  EXPECT_GT(written.error().size(), std::string_view("Erreur d'écriture : ").size());
}

// Without HOME the account's own home folder is taken, never a shared one.
TEST_F(MinerScriptTest, WithoutHomeTheAccountsHomeFolder) {
  // HOME must be set when this starts, as a std::string can't be built from a null pointer.
  const std::string saved = std::getenv("HOME");
  ::unsetenv("HOME");
  const passwd* entry = ::getpwuid(::getuid());
  // The answer is kept and HOME restored before the checks, so a failed one does not leave later
  // tests without it.
  const auto home = home_folder();
  ::setenv("HOME", saved.c_str(), 1);
  if (entry == nullptr || entry->pw_dir == nullptr || entry->pw_dir[0] == '\0') {
    EXPECT_FALSE(home);
  } else {
    ASSERT_TRUE(home);
    EXPECT_EQ(*home, fs::path(entry->pw_dir));
    EXPECT_NE(*home, fs::path("/tmp"));
  }
}

// The screen's text is the writer's own, with a mark in front for success or failure. A locked
// wallet is turned away before any file is written.
TEST_F(MinerScriptTest, ButtonsStatusTexts) {
  using testing::sample_keys;
  WalletApp locked;
  miner_script_clicked(locked, "linux");
  EXPECT_EQ(locked.status_line, "❌ Portefeuille verrouillé.");
  EXPECT_FALSE(fs::exists(data_dir_.home() / "start_miner.sh"));

  WalletApp open;
  open.session.wallet_keys = sample_keys(std::string(kAddress));
  miner_script_clicked(open, "linux");
  EXPECT_EQ(open.status_line,
            "✅ Script généré avec succès dans :\n" + (data_dir_.home() / "start_miner.sh").string());

  // The address is changed in the open wallet to show that each click checks it again and does not
  // rely on the earlier success.
  open.session.wallet_keys->orba_address = "pas une adresse";
  miner_script_clicked(open, "windows");
  EXPECT_EQ(open.status_line, "❌ Adresse du portefeuille invalide.");
}

}  // namespace
}  // namespace orbanite::app
