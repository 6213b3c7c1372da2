/*
 * Checks that a wallet's keys follow entirely from a password and a 48-word phrase. The phrase is
 * checked and normalised, hashed with the password into a 64-byte master seed, and the Kyber and
 * Bitcoin keys come from there. Without a phrase a new one is created and returned, so passing it
 * back must give the same wallet. The tests compare fixed seeds, repeated derivations and the
 * shape of the members.
 */
#include "wallet/vault/derive_wallet.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "primitives/common/encoding.h"
#include "tests/support/vectors.h"
#include "wallet/bitcoin/address.h"
#include "wallet/bitcoin/bech32.h"
#include "wallet/bitcoin/bip32.h"
#include "wallet/vault/seed_phrase.h"

namespace orbanite::vault {
namespace {

class DeriveWallet : public ::testing::Test {
 protected:
  // A wallet phrase is two 24-word phrases joined by one space, so two entries of the vector file
  // make a valid one.
  void SetUp() override {
    const auto vectors = nlohmann::json::parse(testing::read_vector_file("bip39-french-24-words.json"));
    first_ = vectors.at(0)["mnemonic_nfc"];
    second_ = vectors.at(1)["mnemonic_nfc"];
    phrase_ = first_ + " " + second_;
  }
  std::string first_, second_, phrase_;
};

// Computed apart from this code base: SHA-512 of
// "ORBANITE_SEED_V1_PQ:" + password + ":" + phrase, then 2,048 SHA-512 of
// the 64-byte value itself.
TEST_F(DeriveWallet, MasterSeedOfTheSeedText) {
  // The first password has a capital, an accented letter and a trailing space: trimming it or
  // changing its case would alter the hashed text and so the seed.
  const struct {
    const char* password;
    const char* master_seed_hex;
  } cases[] = {
      {"Mot de passe \xC3\xA9 ",
       "92cc8b33fa58f45907d6d461ada8036bf2e06c48159c3cb3079463b71dc5aca1"
       "dc6de76e2a3d3adc016558fc90cab63d16783b10e93a76e796ec675d393cb9bc"},
      {"",
       "52bed4f679c656504b6bf6c45362fb18144025dd47ca96d3479807da0a666bf1"
       "db616b0a5ab952e8de90a42cd1735f2e1f8922d826cffcb32f15d7d87f5c2510"},
  };
  for (const auto& c : cases) {
    const auto keys = derive_wallet(c.password, phrase_);
    ASSERT_TRUE(keys.ok()) << keys.error();
    EXPECT_EQ(keys->master_seed_hex, c.master_seed_hex) << "password '" << c.password << "'";
  }
}

TEST_F(DeriveWallet, RestoreGivesBackTheCreatedWallet) {
  const auto created = derive_wallet("secret", std::nullopt);
  ASSERT_TRUE(created.ok()) << created.error();
  const auto restored = derive_wallet("secret", created->mnemonic);
  ASSERT_TRUE(restored.ok()) << restored.error();
  EXPECT_EQ(*restored, *created);

  // A typed form of the same words names the same wallet.
  std::string typed = "  " + created->mnemonic + "\n";
  // Changes ASCII letters only; the bytes of accented letters lie outside a to z and stay valid
  // UTF-8.
  for (char& c : typed) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  const auto retyped = derive_wallet("secret", typed);
  ASSERT_TRUE(retyped.ok()) << retyped.error();
  EXPECT_EQ(*retyped, *created);
}

TEST_F(DeriveWallet, PasswordAndHalfOrderAreKeyMaterial) {
  const auto base = derive_wallet("a", phrase_);
  const auto other_password = derive_wallet("b", phrase_);
  // Both halves remain valid phrases when swapped, so derivation succeeds, but the hashed text
  // differs.
  const auto swapped = derive_wallet("a", second_ + " " + first_);
  ASSERT_TRUE(base.ok() && other_password.ok() && swapped.ok());
  for (const WalletKeys* other : {&other_password.value(), &swapped.value()}) {
    EXPECT_NE(other->orba_address, base->orba_address);
    EXPECT_NE(other->master_seed_hex, base->master_seed_hex);
    EXPECT_NE(other->btc_address, base->btc_address);
    EXPECT_NE(other->kyber_secret_hex, base->kyber_secret_hex);
  }
}

TEST_F(DeriveWallet, MembersHaveTheirForms) {
  const auto keys = derive_wallet("", std::nullopt);
  ASSERT_TRUE(keys.ok()) << keys.error();
  // Unpadded base64url: 1184 bytes are 394 groups of three plus two bytes, so 394 * 4 + 3 = 1579
  // characters.
  EXPECT_EQ(keys->orba_address.size(), 1579u);
  const auto kyber_public = base64url_decode(keys->orba_address);
  ASSERT_TRUE(kyber_public);
  EXPECT_EQ(kyber_public->size(), 1184u);
  EXPECT_EQ(keys->master_seed_hex.size(), 128u);
  EXPECT_EQ(keys->kyber_secret_hex.size(), 4800u);
  EXPECT_TRUE(is_hex(keys->master_seed_hex) && is_hex(keys->kyber_secret_hex));
  // The Kyber-768 secret key ends with its public key, its hash and z.
  EXPECT_EQ(keys->kyber_secret_hex.substr(2 * 1152, 2 * 1184), hex_encode(*kyber_public));
  EXPECT_EQ(keys->wots_index, 0u);

  ASSERT_EQ(keys->btc_pubkey_hex.size(), 66u);
  EXPECT_TRUE(keys->btc_pubkey_hex.starts_with("02") || keys->btc_pubkey_hex.starts_with("03"));
  // Two characters for "tb", one separator, one version character, 32 for the 160-bit program at
  // five bits each and six for the checksum make 42.
  ASSERT_EQ(keys->btc_address.size(), 42u);
  EXPECT_TRUE(keys->btc_address.starts_with("tb1q"));
  const auto program = bitcoin::segwit_address_decode("tb", keys->btc_address);
  ASSERT_TRUE(program);
  EXPECT_EQ(program->version, 0);
  EXPECT_EQ(program->program.size(), 20u);

  // The Bitcoin key is m/84'/1'/0'/0/0 of all 64 bytes of the master seed.
  const auto bitcoin_key = bitcoin::derive_path(hex_decode(keys->master_seed_hex).value(), "m/84'/1'/0'/0/0");
  ASSERT_TRUE(bitcoin_key.ok());
  const auto public_key = bitcoin::compressed_public_key(bitcoin_key->private_key);
  ASSERT_TRUE(public_key);
  EXPECT_EQ(keys->btc_pubkey_hex, hex_encode(*public_key));
  EXPECT_EQ(keys->btc_address, bitcoin::p2wpkh_address("tb", *public_key));

  // The mnemonic handed out is already in its checked form, so checking it again changes nothing.
  const auto rechecked = check_seed_phrase(keys->mnemonic);
  ASSERT_TRUE(rechecked.ok());
  EXPECT_EQ(rechecked->str(), keys->mnemonic);
}

TEST_F(DeriveWallet, PhraseFailuresComeBackUnchanged) {
  // Cutting at the last space drops one word and leaves 47.
  const auto short_phrase = derive_wallet("x", phrase_.substr(0, phrase_.rfind(' ')));
  ASSERT_FALSE(short_phrase.ok());
  EXPECT_EQ(short_phrase.error(), "La phrase doit contenir exactement 48 mots (Reçu : 47).");
  // An empty phrase is not the same as std::nullopt: it is refused as 0 words and does not create
  // a new wallet.
  const auto empty = derive_wallet("x", "");
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error(), "La phrase doit contenir exactement 48 mots (Reçu : 0).");
}

TEST_F(DeriveWallet, CopiesAreIndependent) {
  const auto keys = derive_wallet("x", phrase_);
  ASSERT_TRUE(keys.ok());
  WalletKeys copy = keys->clone();
  EXPECT_EQ(copy, *keys);
  // Wiping the clone must not reach the strings of the source; shared storage would show in the
  // two checks below.
  copy.wipe_secrets();
  EXPECT_EQ(keys->mnemonic, phrase_);
  EXPECT_EQ(keys->master_seed_hex.size(), 128u);
}

}  // namespace
}  // namespace orbanite::vault
