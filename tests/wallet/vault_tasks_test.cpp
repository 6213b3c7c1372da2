/*
 * Runs the create, unlock, restore and reveal tasks against real vault files in a temporary data
 * directory and checks the messages they send. Each task takes a wallet name, its secrets and a
 * sender, and reports success or failure only through that channel. Most tests call the task
 * directly on the test thread, so its messages are already queued when the helper reads them.
 * Tests that unlock first create or restore the vault, because each one starts without any.
 */
#include "wallet/vault/vault_tasks.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "tests/support/temp_data_dir.h"
#include "tests/support/vectors.h"
#include "wallet/files/active_wallet.h"
#include "wallet/vault/derive_wallet.h"
#include "wallet/vault/vault_file.h"
#include "wallet/vault/wallet_keys_text.h"

namespace orbanite::vault {
namespace {

const char* const kWrongPassword = "🏦 Erreur Coffre-Fort : Mot de passe incorrect ou coffre altéré.";

class VaultTasks : public testing::TempDataDirTest {
 protected:
  // Joins two 24-word test mnemonics with a space into the 48 words a restore expects.
  void SetUp() override {
    const auto vectors = nlohmann::json::parse(testing::read_vector_file("bip39-french-24-words.json"));
    phrase_ = vectors.at(0)["mnemonic_nfc"].get<std::string>() + " " + vectors.at(1)["mnemonic_nfc"].get<std::string>();
  }

  // Runs one task with a fresh channel and gives every message it sent.
  template <typename Task>
  std::vector<UiMessage> run(Task task) {
    // The channel lives for this one task, so messages of an earlier run cannot mix in.
    auto [sender, receiver] = make_ui_channel();
    task(std::move(sender));
    // try_receive does not wait, so a task that went on sending from another thread would be
    // missed here.
    std::vector<UiMessage> sent;
    while (auto message = receiver.try_receive()) sent.push_back(std::move(*message));
    return sent;
  }

  // The one message of a task, which must be of kind Kind.
  template <typename Kind, typename Task>
  Kind only(Task task) {
    std::vector<UiMessage> sent = run(task);
    EXPECT_EQ(sent.size(), 1u);
    // Returns an empty Kind after recording the failure, so the caller can go on without reading
    // through a null pointer; gtest's ASSERT macros cannot be used in a function that returns a
    // value.
    if (sent.empty() || !sent.front().is<Kind>()) {
      ADD_FAILURE() << "unexpected message kind";
      return Kind{};
    }
    return std::move(*sent.front().get_if<Kind>());
  }

  static SecretString secret(std::string_view text) { return SecretString(text); }

  std::string phrase_;
};

TEST_F(VaultTasks, CreateThenUnlockThenReveal) {
  const auto created = only<UiMessage::Unlocked>(
      [&](UiSender s) { create_vault_task("Principal", secret("pw"), std::move(s)); });
  EXPECT_EQ(created.keys.orba_address.size(), 1579u);
  EXPECT_TRUE(vault_exists("Principal"));

  const auto unlocked =
      only<UiMessage::Unlocked>([&](UiSender s) { unlock_task("Principal", secret("pw"), std::move(s)); });
  // The keys read back from the file must equal those the creation announced.
  EXPECT_EQ(unlocked.keys, created.keys);

  const auto revealed =
      only<UiMessage::SeedRevealed>([&](UiSender s) { reveal_seed_task("Principal", secret("pw"), std::move(s)); });
  // Revealing gives back the stored phrase unchanged.
  EXPECT_EQ(revealed.phrase.view(), created.keys.mnemonic);
}

TEST_F(VaultTasks, WrongPasswordAndMissingVault) {
  ASSERT_TRUE(run([&](UiSender s) { create_vault_task("Principal", secret("pw"), std::move(s)); }).size() == 1);
  // Passwords are case-sensitive, and an empty one is simply wrong. For a missing vault the unlock
  // passes on the system's error.
  const struct {
    const char* wallet;
    const char* password;
    std::string unlock_text;
  } cases[] = {
      {"Principal", "PW", kWrongPassword},
      {"Principal", "", kWrongPassword},
      {"Absent", "pw", "💾 Erreur Disque/Fichier : No such file or directory (os error 2)"},
  };
  for (const auto& c : cases) {
    const auto unlock =
        only<UiMessage::Failure>([&](UiSender s) { unlock_task(c.wallet, secret(c.password), std::move(s)); });
    EXPECT_EQ(unlock.text, c.unlock_text) << c.wallet << " / " << c.password;
    const auto reveal =
        only<UiMessage::Failure>([&](UiSender s) { reveal_seed_task(c.wallet, secret(c.password), std::move(s)); });
    // Revealing gives this one text in every case, even when the vault does not exist.
    EXPECT_EQ(reveal.text, "❌ Mot de passe incorrect");
  }
}

TEST_F(VaultTasks, RestoreDerivesTheTypedWallet) {
  const auto restored = only<UiMessage::Unlocked>([&](UiSender s) {
    // The spaces and the tab around the phrase must not change the derived wallet.
    restore_vault_task("Principal", secret("  " + phrase_ + "\t"), secret("pw"), std::move(s));
  });
  // Derived straight from the clean phrase, with the password as an input of its own.
  const auto expected = derive_wallet("pw", phrase_);
  ASSERT_TRUE(expected.ok());
  EXPECT_EQ(restored.keys, *expected);
  const auto unlocked =
      only<UiMessage::Unlocked>([&](UiSender s) { unlock_task("Principal", secret("pw"), std::move(s)); });
  EXPECT_EQ(unlocked.keys, *expected);
}

TEST_F(VaultTasks, ARefusedPhraseWritesNothing) {
  const auto refused = only<UiMessage::Failure>([&](UiSender s) {
    // Cutting at the last space drops one word and leaves 47.
    restore_vault_task("Principal", secret(phrase_.substr(0, phrase_.rfind(' '))), secret("pw"), std::move(s));
  });
  EXPECT_EQ(refused.text, "La phrase doit contenir exactement 48 mots (Reçu : 47).");
  EXPECT_FALSE(vault_exists("Principal"));
}

TEST_F(VaultTasks, CreateOrRestoreNeverOverwritesAVault) {
  const auto first =
      only<UiMessage::Unlocked>([&](UiSender s) { create_vault_task("Principal", secret("pw"), std::move(s)); });
  const std::string before = data_dir_.wallet_file("Principal.vault");

  // Tried with another password, and below with another phrase under the same password: neither
  // may replace the file.
  const auto created_again =
      only<UiMessage::Failure>([&](UiSender s) { create_vault_task("Principal", secret("autre"), std::move(s)); });
  EXPECT_EQ(created_again.text, existing_vault_text("Principal"));
  const auto restored_over = only<UiMessage::Failure>(
      [&](UiSender s) { restore_vault_task("Principal", secret(phrase_), secret("pw"), std::move(s)); });
  EXPECT_EQ(restored_over.text, existing_vault_text("Principal"));

  // Comparing bytes also catches a rewrite of the same keys, since each save draws a new salt and
  // nonce.
  EXPECT_EQ(data_dir_.wallet_file("Principal.vault"), before);
  const auto unlocked =
      only<UiMessage::Unlocked>([&](UiSender s) { unlock_task("Principal", secret("pw"), std::move(s)); });
  EXPECT_EQ(unlocked.keys, first.keys);
}

// Either thread may win. Checking for the file and creating it must act as one step, or both could
// report success and one wallet would be lost.
TEST_F(VaultTasks, TwoCreationsRacingForOneNameLeaveOneVault) {
  auto [sender, receiver] = make_ui_channel();
  std::thread a([s = sender] { create_vault_task("Principal", SecretString("a"), s); });
  std::thread b([s = sender] { create_vault_task("Principal", SecretString("b"), s); });
  // Both threads must end before the channel is drained, because the loop stops at the first
  // moment it finds it empty.
  a.join();
  b.join();
  int unlocked = 0;
  int refused = 0;
  while (auto message = receiver.try_receive()) {
    if (message->is<UiMessage::Unlocked>()) ++unlocked;
    if (auto* failure = message->get_if<UiMessage::Failure>()) {
      EXPECT_EQ(failure->text, existing_vault_text("Principal"));
      ++refused;
    }
  }
  EXPECT_EQ(unlocked, 1);
  EXPECT_EQ(refused, 1);
}

// The task writes the wallet it was started for, whatever is current now.
TEST_F(VaultTasks, UsesTheWalletNameItWasGiven) {
  // Makes another wallet current, so a task that looked up the active name would write Autre.
  ASSERT_TRUE(set_active_wallet("Autre").ok());
  const auto created =
      only<UiMessage::Unlocked>([&](UiSender s) { create_vault_task("Principal", secret("pw"), std::move(s)); });
  EXPECT_TRUE(vault_exists("Principal"));
  EXPECT_FALSE(vault_exists("Autre"));
  const auto unlocked =
      only<UiMessage::Unlocked>([&](UiSender s) { unlock_task("Principal", secret("pw"), std::move(s)); });
  EXPECT_EQ(unlocked.keys, created.keys);
}

TEST_F(VaultTasks, UnreadablePlaintextGivesTheDataError) {
  const auto keys = derive_wallet("pw", phrase_);
  ASSERT_TRUE(keys.ok());
  std::string without_index = wallet_keys_plaintext(*keys).str();
  // Cuts the text from the last wots_index key and closes the object again, so it stays
  // well-formed JSON that lacks the field.
  without_index = without_index.substr(0, without_index.rfind(",\"wots_index\"")) + "}";
  // Saved directly, since the create task would write complete keys. The password is right, so the
  // failure comes from reading the data.
  ASSERT_TRUE(encrypt_and_save_vault("Principal", "pw", without_index).ok());
  const auto failure =
      only<UiMessage::Failure>([&](UiSender s) { unlock_task("Principal", secret("pw"), std::move(s)); });
  EXPECT_TRUE(failure.text.starts_with("🧩 Erreur Données : ")) << failure.text;
  // The message must name the missing field.
  EXPECT_NE(failure.text.find("wots_index"), std::string::npos) << failure.text;
}

TEST_F(VaultTasks, AGoneReceiverEndsTheTaskQuietly) {
  auto [sender, receiver] = make_ui_channel();
  { UiReceiver gone = std::move(receiver); }
  // The task fails on the absent vault and has nobody to tell; it must still return normally.
  unlock_task("Absent", SecretString("pw"), sender);
  EXPECT_FALSE(sender.receiver_alive());
}

}  // namespace
}  // namespace orbanite::vault
