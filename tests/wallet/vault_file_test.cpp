/*
 * Seals and opens vaults at two levels: the VaultBytes tests work on buffers in memory, while
 * VaultFile and VaultSave go through real files under a temporary data directory. The buffer tests
 * reach by offset into one layout: 16 bytes of salt, 12 of nonce, the AES-256-GCM ciphertext, then
 * its 16-byte tag. A failed result carries a French text for the user, and many tests compare that
 * text whole, so a change of wording fails them.
 */
#include "wallet/vault/vault_file.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

#include "primitives/aead/aes_gcm.h"
#include "tests/support/temp_data_dir.h"
#include "wallet/files/atomic_file.h"

namespace orbanite::vault {
namespace {

// Expected when the input is too short for salt and nonce, or the path does not lead to an
// acceptable file.
const char* const kCorrupt = "🏦 Erreur Coffre-Fort : Fichier corrompu ou incomplet.";
// GCM gives the same failure for a wrong key and for altered data, so one text has to cover both.
const char* const kWrongPassword = "🏦 Erreur Coffre-Fort : Mot de passe incorrect ou coffre altéré.";
// Reported once decryption has succeeded: the password was right, but the plaintext is not UTF-8.
const char* const kNotUtf8 = "🔒 Erreur Cryptographique : Erreur de décodage UTF-8 post-déchiffrement.";

std::string text_of(const SecretBytes& bytes) { return std::string(as_text(bytes.view())); }

// A vault that is a FIFO, a link to a device or a huge sparse file is
// refused at once as no vault, without blocking or reading it.
TEST(VaultFile, OpenRefusesWhatCannotBeAVault) {
  testing::TempDataDir data_dir;
  const auto folder = data_dir.wallet_folder();
  std::filesystem::create_directories(folder);
  // With no writer, a blocking open of a FIFO for reading waits forever.
  ASSERT_EQ(::mkfifo((folder / "Tube.vault").c_str(), 0600), 0);
  // Reading this one to its end would never finish, since the device has no end.
  std::filesystem::create_symlink("/dev/zero", folder / "Zero.vault");
  std::ofstream(folder / "Creux.vault").close();
  // Gives a length of 1 GiB without writing any data, so a refusal has to come from the size and
  // not from the content.
  std::filesystem::resize_file(folder / "Creux.vault", std::uintmax_t{1} << 30);
  for (const char* wallet : {"Tube", "Zero", "Creux"}) {
    // Opened on another thread so that a hang becomes a timeout here instead of stopping the whole
    // run.
    auto opened = std::async(std::launch::async, [wallet] { return open_vault(wallet, "pw"); });
    // The future of std::async waits for its thread when destroyed, so leaving the test with the
    // open still blocked would hang it.
    if (opened.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      // Free the reader blocked in the FIFO's open before failing.
      const int writer = ::open((folder / "Tube.vault").c_str(), O_WRONLY | O_NONBLOCK);
      // A non-blocking open for writing fails when the FIFO has no reader, as for the other two
      // wallets.
      if (writer >= 0) ::close(writer);
      FAIL() << wallet << ": the open did not return";
    }
    const auto result = opened.get();
    ASSERT_FALSE(result.ok()) << wallet;
    EXPECT_EQ(result.error(), kCorrupt) << wallet;
  }
}

TEST(VaultBytes, LayoutAndRoundTrip) {
  const std::string plaintext = "{\"mnemonic\":\"élève\"}";
  for (const char* password : {"mot de passe", ""}) {
    const auto file = seal_vault(password, plaintext);
    ASSERT_TRUE(file.ok()) << file.error();
    // GCM does not pad, so the 22 bytes of this text (é and è take two each) give 16 + 12 + 22 +
    // 16 = 66.
    EXPECT_EQ(file->size(), 16u + 12u + plaintext.size() + 16u);
    const auto opened = open_vault_bytes(password, *file);
    ASSERT_TRUE(opened.ok()) << opened.error();
    EXPECT_EQ(text_of(*opened), plaintext);
    // One trailing space must matter: the password is used as typed, without trimming.
    const auto wrong = open_vault_bytes(std::string(password) + " ", *file);
    ASSERT_FALSE(wrong.ok());
    EXPECT_EQ(wrong.error(), kWrongPassword);
  }
}

// The key is PBKDF2-HMAC-SHA256 exactly as OpenSSL computes it, so vaults
// written before the key stretching moved into the project still open.
TEST(VaultBytes, KeyEqualsOpenSslPbkdf2AndOpensItsVault) {
  const std::string password = "mot de passe très long, bien plus long que les soixante-quatre octets d'un bloc";
  const std::string plaintext = "{\"mnemonic\":\"élève\"}";
  // HMAC-SHA256 hashes a key longer than its 64-byte block and zero-pads a shorter one, so the
  // long, short and empty passwords cover both paths.
  for (const std::string& typed : {password, std::string("court"), std::string()}) {
    const Bytes salt = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    unsigned char expected[32];
    ASSERT_EQ(PKCS5_PBKDF2_HMAC(typed.data(), static_cast<int>(typed.size()), salt.data(),
                                static_cast<int>(salt.size()), kVaultKdfIterations, EVP_sha256(), 32, expected),
              1);
    const SecretBytes key = vault_key(typed, salt);
    ASSERT_EQ(Bytes(key.view().begin(), key.view().end()), Bytes(expected, expected + 32));
    // A file sealed under OpenSSL's key.
    const Bytes nonce(12, 0x42);
    const auto payload = aes256gcm_seal(ByteView(expected, 32), nonce, as_bytes(plaintext));
    ASSERT_TRUE(payload.has_value());
    // The sealed payload already starts with the nonce, so putting the salt in front completes the
    // layout.
    Bytes file = salt;
    file.insert(file.end(), payload->begin(), payload->end());
    const auto opened = open_vault_bytes(typed, file);
    ASSERT_TRUE(opened.ok()) << opened.error();
    EXPECT_EQ(text_of(*opened), plaintext);
  }
}

TEST(VaultBytes, ShortAndEmptyFiles) {
  // Salt and nonce need 28 bytes, so 27 is corrupt. From 28 on decryption is tried and fails: up
  // to 43 there is no room for a whole tag, and 44 is an empty ciphertext with a tag that does not
  // match.
  const struct {
    std::size_t size;
    const char* expected;
  } cases[] = {
      {0, kCorrupt}, {27, kCorrupt}, {28, kWrongPassword}, {43, kWrongPassword}, {44, kWrongPassword},
  };
  for (const auto& c : cases) {
    const auto opened = open_vault_bytes("", Bytes(c.size, 0x5a));
    ASSERT_FALSE(opened.ok()) << c.size;
    EXPECT_EQ(opened.error(), c.expected) << c.size << " bytes";
  }
}

TEST(VaultBytes, AnyChangedByteLooksLikeAWrongPassword) {
  const std::string plaintext(200, 'k');
  const auto file = seal_vault("pw", plaintext);
  ASSERT_TRUE(file.ok());
  // 200 bytes of plaintext give 244: ciphertext at 28 to 227, tag at 228 to 243.
  const std::size_t size = file->size();
  // Salt, nonce, ciphertext and tag, each at its first and last byte.
  for (std::size_t position : {std::size_t{0}, std::size_t{15}, std::size_t{16}, std::size_t{27}, std::size_t{28},
                               size - 17, size - 16, size - 1}) {
    Bytes altered = *file;
    // A changed salt gives another key, and a change in the nonce, ciphertext or tag breaks
    // authentication.
    altered[position] ^= 0x01;
    const auto opened = open_vault_bytes("pw", altered);
    ASSERT_FALSE(opened.ok()) << "byte " << position;
    EXPECT_EQ(opened.error(), kWrongPassword) << "byte " << position;
  }
  // The 243 bytes left are well over the minimum of 28, so this counts as a wrong password and not
  // as a corrupt file.
  Bytes truncated(file->begin(), file->end() - 1);
  EXPECT_EQ(open_vault_bytes("pw", truncated).error(), kWrongPassword);
}

TEST(VaultBytes, EverySaveHasAFreshSaltAndNonce) {
  const auto first = seal_vault("pw", "same keys");
  const auto second = seal_vault("pw", "same keys");
  ASSERT_TRUE(first.ok() && second.ok());
  // The salt feeds the key derivation, so the same password gives a different key at each save.
  EXPECT_NE(Bytes(first->begin(), first->begin() + 16), Bytes(second->begin(), second->begin() + 16));
  // Repeating a nonce under one key would break GCM, so it is drawn anew as well.
  EXPECT_NE(Bytes(first->begin() + 16, first->begin() + 28), Bytes(second->begin() + 16, second->begin() + 28));
  EXPECT_NE(*first, *second);
  EXPECT_EQ(text_of(open_vault_bytes("pw", *first).value()), "same keys");
  EXPECT_EQ(text_of(open_vault_bytes("pw", *second).value()), "same keys");
}

TEST(VaultBytes, PlaintextMustBeUtf8) {
  // The valid case ends with U+10FFFF, the highest code point; the one above it, F4 90 80 80,
  // would be U+110000.
  const struct {
    const char* name;
    std::string plaintext;
    bool valid;
  } cases[] = {
      {"accents and emoji", "é 🔐 \xF4\x8F\xBF\xBF", true},
      {"lone continuation byte", "a\x80", false},
      {"overlong slash", "\xC0\xAF", false},
      {"UTF-16 surrogate", "\xED\xA0\x80", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false},
      {"cut short", "\xE2\x82", false},
      {"invalid lead byte", "\xFF", false},
  };
  for (const auto& c : cases) {
    // Sealing accepts any bytes; UTF-8 is checked only when the vault is opened.
    const auto file = seal_vault("", c.plaintext);
    ASSERT_TRUE(file.ok());
    const auto opened = open_vault_bytes("", *file);
    EXPECT_EQ(opened.ok(), c.valid) << c.name;
    if (!c.valid) {
      EXPECT_EQ(opened.error(), kNotUtf8) << c.name;
    }
  }
}

class VaultSave : public testing::TempDataDirTest {};

TEST_F(VaultSave, WritesAnOwnerOnlyFileInTheWalletFolder) {
  ASSERT_FALSE(vault_exists("Épargne"));
  ASSERT_TRUE(encrypt_and_save_vault("Épargne", "pw", "{}").ok());
  const auto path = data_dir_.wallet_folder() / "Épargne.vault";
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // The mask drops the file type bits and keeps the permissions.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(data_dir_.wallet_folder().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_TRUE(vault_exists("Épargne"));

  const std::string content = data_dir_.wallet_file("Épargne.vault");
  const auto opened = open_vault_bytes("pw", as_bytes(content));
  ASSERT_TRUE(opened.ok()) << opened.error();
  EXPECT_EQ(text_of(*opened), "{}");
  // Only the vault: no temporary file is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(data_dir_.wallet_folder()), {}), 1);
}

TEST_F(VaultSave, NeverReplacesAnExistingVault) {
  ASSERT_TRUE(encrypt_and_save_vault("Principal", "first", "{\"a\":1}").ok());
  const std::string before = data_dir_.wallet_file("Principal.vault");
  // Both password and content differ, so an overwrite could not go unnoticed in the comparison of
  // bytes below.
  const auto second = encrypt_and_save_vault("Principal", "second", "{\"b\":2}");
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error(), existing_vault_text("Principal"));
  EXPECT_NE(second.error().find("Principal"), std::string::npos);
  EXPECT_EQ(data_dir_.wallet_file("Principal.vault"), before);

  // Even an empty or broken file under that name is kept: it may be all that
  // is left of a wallet.
  data_dir_.put_wallet_file("Autre.vault", "");
  EXPECT_EQ(encrypt_and_save_vault("Autre", "pw", "{}").error(), existing_vault_text("Autre"));
  // A dangling link: a check that follows links would find nothing there and take the name as
  // free.
  std::filesystem::create_symlink(data_dir_.root() / "nowhere", data_dir_.wallet_folder() / "Lien.vault");
  EXPECT_TRUE(vault_exists("Lien"));
  EXPECT_EQ(encrypt_and_save_vault("Lien", "pw", "{}").error(), existing_vault_text("Lien"));
  // Writing through the link would have created its target.
  EXPECT_FALSE(std::filesystem::exists(data_dir_.root() / "nowhere"));
}

TEST_F(VaultSave, NamesThatWouldLeaveTheFolderAreRefused) {
  // A parent path, a subfolder, an empty name and a leading dot.
  for (const char* name : {"../evasion", "a/b", "", ".cache"}) {
    const auto saved = encrypt_and_save_vault(name, "pw", "{}");
    EXPECT_FALSE(saved.ok()) << name;
  }
  // From the wallet folder, "../evasion" would land here.
  EXPECT_FALSE(std::filesystem::exists(data_dir_.data_home() / "evasion.vault"));
  EXPECT_FALSE(std::filesystem::exists(data_dir_.wallet_folder() / "a"));
}

TEST_F(VaultSave, AFolderThatCannotBeCreatedGivesTheSystemError) {
  std::filesystem::create_directories(data_dir_.data_home());
  { std::ofstream blocker(data_dir_.wallet_folder()); }  // a file where the folder should be
  const auto saved = encrypt_and_save_vault("Principal", "pw", "{}");
  ASSERT_FALSE(saved.ok());
  // Only the start of the suffix is compared, which leaves the error number open.
  EXPECT_NE(saved.error().find("(os error "), std::string::npos) << saved.error();
}

}  // namespace
}  // namespace orbanite::vault
