/*
 * Checks the actions behind the entry screens: creating, restoring, unlocking and revealing a
 * wallet, and adding, opening or deleting one on the picker. Each test fills the input fields of a
 * WalletApp, calls one action, then reads the status line, the screen and the jobs held by the
 * recording launcher. A recorded job does its work when the test calls run, and its result reaches
 * the app once the UI channel is drained. Wallet files live in a temporary data folder, while the
 * active wallet's name is kept outside the app, so tests that depend on it set it first.
 */
#include "app/state/entry_actions.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "recording_launcher.h"
#include "tests/support/temp_data_dir.h"
#include "wallet/files/active_wallet.h"
#include "app/state/message_application.h"
#include "wallet/vault/french_word_list.h"
#include "wallet/vault/vault_file.h"
#include "wallet/vault/vault_tasks.h"

namespace orbanite::app {
namespace {

using testing::RecordingLauncher;

// The first `count` words of the French list, separated by spaces.
std::string listed_words(std::size_t count) {
  std::string phrase;
  for (std::size_t i = 0; i < count; ++i) {
    // The separator goes before each word but the first, so the phrase has no space at either end.
    // The count must not exceed the length of the list.
    if (!phrase.empty()) phrase += ' ';
    phrase += vault::french_word_list()[i];
  }
  return phrase;
}

// Members are built in order and destroyed in reverse: the data folder exists before the app and
// outlasts it, and so does the launcher that app.tasks points to.
class EntryTest : public ::testing::Test {
 protected:
  EntryTest() { app.tasks = &launcher; }
  // Takes the two fields separately so that a test can make them differ.
  void passwords(const char* first, const char* second) {
    app.password_input.mutable_str() = first;
    app.password_confirm.mutable_str() = second;
  }
  orbanite::testing::TempDataDir data_dir;
  RecordingLauncher launcher;
  WalletApp app;
  GuiContext gui;
};

// The count covers unknown words too, and the unknown list keeps duplicates: "abaisser zorglub
// abandon zorglub" gives 4 words and "zorglub" twice. Runs of spaces, tabs and line breaks
// separate words without adding empty ones.
TEST(PhraseCheck, CountsWordsAndListsTheUnknownAsTyped) {
  struct Case {
    std::string phrase;
    std::size_t count;
    std::vector<std::string> unknown;
  };
  const std::vector<Case> cases = {
      {"", 0, {}},
      {"   \n\t ", 0, {}},
      {"abaisser   abandon\n", 2, {}},
      {"ABAISSER Abandon", 2, {}},                       // case folded
      {"acad\xC3\xA9mie ACAD\x45\xCC\x81MIE", 2, {}},  // "académie", composed, then decomposed in capitals
      {"abaisser zorglub abandon zorglub", 4, {"zorglub", "zorglub"}},
  };
  for (const auto& c : cases) {
    const PhraseCheck check = check_phrase(c.phrase);
    EXPECT_EQ(check.count, c.count) << c.phrase;
    EXPECT_EQ(check.unknown, c.unknown) << c.phrase;
  }
}

TEST_F(EntryTest, CreateChecksThePasswordsBeforeStarting) {
  struct Case {
    const char* password;
    const char* confirmation;
    const char* status;
    bool started;
  };
  // Three spaces count as an empty password although both fields agree. " secret" and "secret"
  // would match if trimmed, so their refusal shows that the comparison uses the text as typed.
  const Case cases[] = {
      {"", "", "❌ Le mot de passe ne peut pas être vide.", false},
      {"   ", "   ", "❌ Le mot de passe ne peut pas être vide.", false},
      {" secret", "secret", "❌ Les mots de passe ne correspondent pas.", false},  // untrimmed comparison
      {" secret ", " secret ", "Génération des clés en cours (Kyber + BIP39)...", true},
  };
  for (const auto& c : cases) {
    // The launcher is shared by the rows, so jobs of an earlier row must go before the count below
    // means anything.
    launcher.started.clear();
    passwords(c.password, c.confirmation);
    submit_create(app);
    EXPECT_EQ(app.status_line, c.status) << c.password;
    // An assertion that stops the test, because run(0) needs a recorded job to work on.
    ASSERT_EQ(launcher.count(JobSlot::kVault), c.started ? 1u : 0u) << c.password;
    if (c.started) {
      launcher.run(0);  // the vault is made with the password as typed
      EXPECT_TRUE(vault::open_vault(get_active_wallet(), c.password).ok()) << c.password;
    }
  }
}

TEST_F(EntryTest, RestoreChecksPasswordsThenCountThenWords) {
  struct Case {
    std::string phrase;
    const char* password;
    const char* status;
  };
  // 46 listed words and two unknown ones make 48: the count passes, and the word check is what
  // refuses the phrase.
  const std::string two_unknown = listed_words(46) + " zorglub blurp";
  // 49 listed words and one unknown make 50, wrong in both ways; the row using it expects the
  // message about the count, which shows that the count is checked before the words.
  const std::string fifty_one_unknown = listed_words(49) + " zorglub";
  const Case cases[] = {
      {listed_words(48), " ", "❌ Le mot de passe ne peut pas être vide."},
      {listed_words(47), "secret", "❌ Vous devez fournir exactement 48 mots."},
      {fifty_one_unknown, "secret", "❌ Vous devez fournir exactement 48 mots."},
      {two_unknown, "secret", "❌ Veuillez corriger les mots invalides."},
      {listed_words(48), "secret", "Restauration et dérivation des clés..."},
  };
  for (const auto& c : cases) {
    launcher.started.clear();
    app.restore_phrase.mutable_str() = c.phrase;
    passwords(c.password, c.password);
    submit_restore(app);
    EXPECT_EQ(app.status_line, c.status) << c.phrase;
    // The one row expected to start a job is recognised by its status text. The string_view makes
    // this compare characters, not pointers.
    EXPECT_EQ(launcher.count(JobSlot::kVault), std::string_view(c.status) == "Restauration et dérivation des clés..." ? 1u : 0u);
  }
}

TEST_F(EntryTest, UnlockRefusesABlankPasswordAndPassesOneUntrimmed) {
  app.password_input.mutable_str() = " \t ";
  submit_unlock(app);
  EXPECT_EQ(app.status_line, "❌ Mot de passe requis.");
  EXPECT_TRUE(launcher.started.empty());
  app.password_input.mutable_str() = " mot ";
  submit_unlock(app);
  EXPECT_EQ(app.status_line, "Déchiffrement en cours...");
  // The recorded job waits here, since the vault it is to open does not exist yet; it is run
  // further down.
  ASSERT_EQ(launcher.count(JobSlot::kVault), 1u);
  // The job opens a vault made with " mot ", so it was given the password untrimmed.
  vault::create_vault_task(get_active_wallet(), SecretString(" mot "), app.ui_sender);
  // Takes in the result of the creation first, so that it cannot be mistaken for the unlock's.
  drain_ui_channel(app, gui);
  // Creating the vault may have left keys in the session. Clearing them means that keys found at
  // the end came from the unlock job.
  app.session.wallet_keys.reset();
  launcher.run(0);
  drain_ui_channel(app, gui);
  EXPECT_TRUE(app.session.wallet_keys.has_value()) << app.status_line;
}

TEST_F(EntryTest, AddingAWalletMakesItCurrentUnlessItsNameCannotNameFiles) {
  struct Case {
    const char* alias;
    bool accepted;
  };
  // A single space is accepted, so names are not trimmed. Those refused are empty, contain a slash
  // or are the special folder names "." and "..", which could lead out of the wallet folder.
  const Case cases[] = {{"", false}, {" ", true}, {"Épargne", true}, {"../evasion", false}, {"a/b", false},
                        {"..", false}, {".", false}};
  for (const auto& c : cases) {
    // Set again for each row: an accepted name replaces it, and a refused one must leave it in
    // place.
    ASSERT_TRUE(set_active_wallet("Principal"));
    app.screen = Screen::VaultPicker;
    app.welcome_view = WelcomeView::kRestore;
    // A marker text: acceptance has to clear it and refusal has to leave it, so either outcome
    // shows.
    app.status_line = "avant";
    app.new_wallet_alias = c.alias;
    add_wallet(app);
    if (c.accepted) {
      EXPECT_EQ(get_active_wallet(), c.alias);
      EXPECT_EQ(app.screen, Screen::Welcome);
      EXPECT_EQ(app.welcome_view, WelcomeView::kChoice);
      EXPECT_TRUE(app.status_line.empty());
      EXPECT_TRUE(app.new_wallet_alias.empty());
    } else {
      EXPECT_EQ(get_active_wallet(), "Principal") << c.alias;
      EXPECT_EQ(app.screen, Screen::VaultPicker) << c.alias;
      EXPECT_EQ(app.status_line, "avant") << c.alias;
    }
  }
}

TEST_F(EntryTest, OpeningAndRemovingAWallet) {
  // "x" is no real vault, which is enough here: opening selects the wallet and shows the unlock
  // screen without decrypting anything.
  data_dir.put_wallet_file("Voyage.vault", "x");
  app.status_line = "avant";
  open_wallet(app, "Voyage");
  EXPECT_EQ(get_active_wallet(), "Voyage");
  EXPECT_EQ(app.screen, Screen::Unlock);
  EXPECT_TRUE(app.status_line.empty());

  remove_wallet(app, "Voyage");
  EXPECT_EQ(app.status_line, "🗑 Portefeuille 'Voyage' supprimé.");
  EXPECT_FALSE(std::filesystem::exists(data_dir.wallet_folder() / "Voyage.vault"));
}

TEST_F(EntryTest, DeletingAWalletTakesASecondClickAndShowsWhatTheDeletionReported) {
  data_dir.put_wallet_file("Voyage.vault", "x");
  // Reads the new wallet into the list, so that the empty list at the end shows a change.
  reload_wallet_names(app);
  request_wallet_deletion(app, "Voyage");
  EXPECT_EQ(app.deletion_armed, "Voyage");
  EXPECT_TRUE(std::filesystem::exists(data_dir.wallet_folder() / "Voyage.vault"));  // one click deletes nothing
  cancel_wallet_deletion(app);
  EXPECT_FALSE(app.deletion_armed.has_value());
  EXPECT_TRUE(std::filesystem::exists(data_dir.wallet_folder() / "Voyage.vault"));

  // A file that cannot be removed (a folder with content in its place) is named.
  std::filesystem::create_directories(data_dir.wallet_folder() / "Voyage.cache" / "dedans");
  // Arms the deletion again after the cancel; remove_wallet then stands for the confirming click
  // and must also disarm it.
  request_wallet_deletion(app, "Voyage");
  remove_wallet(app, "Voyage");
  EXPECT_FALSE(app.deletion_armed.has_value());
  // The leftover is reported by file name, and the usual success sentence must not appear along
  // with it.
  EXPECT_NE(app.status_line.find("Voyage.cache"), std::string::npos) << app.status_line;
  EXPECT_EQ(app.status_line.find("supprimé."), std::string::npos) << app.status_line;
  EXPECT_TRUE(app.wallet_names.empty());  // the vault itself went, so the list is read again without it
}

// The swap secrets that outlive the wallet are named on the picker.
TEST_F(EntryTest, TheSwapSecretsKeptByADeletionAreNamed) {
  data_dir.put_wallet_file("Voyage.vault", "x");
  data_dir.put_wallet_file("Voyage_swap_secrets.json",
                           R"({"9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08":"00ff"})");
  remove_wallet(app, "Voyage");
  // The message opens with the same sentence as a plain deletion, then names the kept file and
  // says what it is still good for.
  EXPECT_EQ(app.status_line,
            "🗑 Portefeuille 'Voyage' supprimé. Ses secrets de swap sont conservés dans Voyage_swap_secrets.json : "
            "restauré sous ce nom, il pourra encore réclamer un swap en cours.");
  EXPECT_TRUE(std::filesystem::exists(data_dir.wallet_folder() / "Voyage_swap_secrets.json"));
}

// The password field is left untouched. Where submit_unlock refuses a blank password on the spot,
// submit_reveal starts the job regardless, so no "required" message appears here.
TEST_F(EntryTest, RevealPassesEvenAnEmptyPassword) {
  submit_reveal(app);
  EXPECT_EQ(app.status_line, "Vérification en cours...");
  EXPECT_EQ(launcher.count(JobSlot::kVault), 1u);
}

}  // namespace
}  // namespace orbanite::app
