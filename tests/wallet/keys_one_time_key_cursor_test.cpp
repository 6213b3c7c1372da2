#include "wallet/keys/one_time_key_cursor.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <future>
#include <set>
#include <thread>

#include "primitives/common/encoding.h"
#include "primitives/common/hash.h"
#include "tests/support/temp_data_dir.h"
#include "wallet/files/wallet_cache_file.h"
#include "wallet/files/wots_index_file.h"

namespace orbanite {
namespace {

using testing::TempDataDirTest;

class OneTimeKeyCursorTest : public TempDataDirTest {
 protected:
  OneTimeKeyCursorTest() { data_dir_.put_wallet_file("Principal.wots", "0"); }
  SecretBytes seed_{Bytes(64, 0x5a)};
};

TEST_F(OneTimeKeyCursorTest, BurnsBeforeHandingOut) {
  OneTimeKeyCursor cursor("Principal");
  WalletCache cache;
  auto lock = cursor.lock_for_spend();
  auto key = lock.burn_next_key(seed_, 3, cache);
  ASSERT_TRUE(key.ok()) << key.error();
  EXPECT_EQ(key->index, 3u);
  EXPECT_EQ(key->next_index(), 4u);
  EXPECT_EQ(key->keypair.public_key, wots_keygen_from_seed(seed_.view().first(32), 3).public_key);
  // Both records are on disk before the caller signs anything.
  EXPECT_EQ(data_dir_.wallet_file("Principal.wots"), "4");
  EXPECT_TRUE(load_wallet_cache("Principal").known_used_wots_pubkeys.contains(key->keypair.public_key));
}

// A key a remote party names (the name service's authorised key) is burned
// where it is; the index file moves past it, never back.
TEST_F(OneTimeKeyCursorTest, BurnsAGivenKeyAndMovesTheIndexOnlyForward) {
  OneTimeKeyCursor cursor("Principal");
  WalletCache cache;
  auto lock = cursor.lock_for_spend();
  auto high = lock.burn_key_at(seed_, 9, cache);
  ASSERT_TRUE(high.ok()) << high.error();
  EXPECT_EQ(high->index, 9u);
  EXPECT_EQ(high->keypair.public_key, wots_keygen_from_seed(seed_.view().first(32), 9).public_key);
  EXPECT_EQ(data_dir_.wallet_file("Principal.wots"), "10");
  EXPECT_TRUE(load_wallet_cache("Principal").known_used_wots_pubkeys.contains(high->keypair.public_key));

  auto low = lock.burn_key_at(seed_, 2, cache);
  ASSERT_TRUE(low.ok());
  EXPECT_EQ(data_dir_.wallet_file("Principal.wots"), "10");
  EXPECT_TRUE(load_wallet_cache("Principal").known_used_wots_pubkeys.contains(low->keypair.public_key));
  // The next key handed out lies past both.
  EXPECT_EQ(lock.burn_next_key(seed_, 0, cache)->index, 10u);
}

// A spend elsewhere (another process: another cursor, its own cache) burned
// key 3 after this caller loaded its cache: the burn of key 3 says so.
TEST_F(OneTimeKeyCursorTest, BurningAGivenKeyTellsWhetherItWasSeenUsed) {
  OneTimeKeyCursor elsewhere("Principal");
  OneTimeKeyCursor here("Principal");
  WalletCache stale;
  {
    WalletCache own;
    auto lock = elsewhere.lock_for_spend();
    ASSERT_EQ(lock.burn_next_key(seed_, 3, own)->index, 3u);
  }
  auto lock = here.lock_for_spend();
  auto fresh = lock.burn_key_at(seed_, 1, stale);
  ASSERT_TRUE(fresh.ok()) << fresh.error();
  EXPECT_FALSE(fresh->seen_used);
  auto burned = lock.burn_key_at(seed_, 3, stale);
  ASSERT_TRUE(burned.ok()) << burned.error();
  EXPECT_TRUE(burned->seen_used);
  EXPECT_TRUE(lock.burn_key_at(seed_, 1, stale)->seen_used);
}

TEST_F(OneTimeKeyCursorTest, SkipsKeysSeenUsedAndNeverMovesBack) {
  OneTimeKeyCursor cursor("Principal");
  WalletCache cache;
  cache.known_used_wots_pubkeys.insert(wots_keygen_from_seed(seed_.view().first(32), 2).public_key);
  {
    auto lock = cursor.lock_for_spend();
    auto key = lock.burn_next_key(seed_, 2, cache);
    ASSERT_TRUE(key.ok());
    EXPECT_EQ(key->index, 3u);  // 2 signed elsewhere already
  }
  // A lower candidate (a stale held index) still gets a fresh key.
  auto lock = cursor.lock_for_spend();
  auto key = lock.burn_next_key(seed_, 0, cache);
  ASSERT_TRUE(key.ok());
  EXPECT_EQ(key->index, 4u);
  // So does a fresh cursor that only has the index file to go by.
  OneTimeKeyCursor other("Principal");
  WalletCache empty;
  auto other_lock = other.lock_for_spend();
  EXPECT_EQ(other_lock.burn_next_key(seed_, 1, empty)->index, 5u);
}

TEST_F(OneTimeKeyCursorTest, TwoSpendsStartedTogetherGetDifferentKeys) {
  OneTimeKeyCursor cursor("Principal");
  auto spend = [&] {
    WalletCache cache = load_wallet_cache("Principal");
    auto lock = cursor.lock_for_spend();
    auto key = lock.burn_next_key(seed_, 0, cache);
    return key.ok() ? key->index : 0xFFFFFFFFu;
  };
  auto first = std::async(std::launch::async, spend);
  auto second = std::async(std::launch::async, spend);
  const std::set<std::uint32_t> indices = {first.get(), second.get()};
  EXPECT_EQ(indices, (std::set<std::uint32_t>{0, 1}));
  EXPECT_EQ(data_dir_.wallet_file("Principal.wots"), "2");
}

TEST_F(OneTimeKeyCursorTest, NoKeyWhenTheIndexCannotBeStored) {
  // A folder in place of the index file: the atomic rename fails.
  std::filesystem::remove(data_dir_.wallet_folder() / "Principal.wots");
  std::filesystem::create_directory(data_dir_.wallet_folder() / "Principal.wots");
  std::filesystem::create_directory(data_dir_.wallet_folder() / "Principal.wots" / "x");
  OneTimeKeyCursor cursor("Principal");
  WalletCache cache;
  auto lock = cursor.lock_for_spend();
  auto key = lock.burn_next_key(seed_, 0, cache);
  ASSERT_FALSE(key.ok());
  EXPECT_NE(key.error().find("Index WOTS non enregistré"), std::string::npos) << key.error();
  EXPECT_TRUE(cache.known_used_wots_pubkeys.empty());
}

TEST_F(OneTimeKeyCursorTest, TheLastIndexIsNeverHandedOut) {
  data_dir_.put_wallet_file("Principal.wots", "4294967295");
  OneTimeKeyCursor cursor("Principal");
  WalletCache cache;
  auto lock = cursor.lock_for_spend();
  auto key = lock.burn_next_key(seed_, 0, cache);
  ASSERT_FALSE(key.ok());
  EXPECT_EQ(key.error(), kNoWotsKeyLeft);
}

// One phrase restored under a second name while a spend of the first waits
// for its block: the second name starts from nothing (no index file, an
// empty cache), yet takes none of the keys the first name handed out.
TEST_F(OneTimeKeyCursorTest, TwoNamesOfOneSeedNeverShareAKey) {
  OneTimeKeyCursor first("Principal");
  OneTimeKeyCursor second("Restauré");
  WalletCache first_cache;
  {
    auto lock = first.lock_for_spend();
    ASSERT_EQ(lock.burn_next_key(seed_, 0, first_cache)->index, 0u);
    ASSERT_EQ(lock.burn_key_at(seed_, 6, first_cache)->index, 6u);
  }
  WalletCache second_cache;
  {
    auto lock = second.lock_for_spend();
    auto key = lock.burn_next_key(seed_, 0, second_cache);
    ASSERT_TRUE(key.ok()) << key.error();
    EXPECT_EQ(key->index, 7u);
  }
  {
    auto lock = first.lock_for_spend();
    EXPECT_EQ(lock.burn_next_key(seed_, 0, first_cache)->index, 8u);
  }
  // The per-name index files keep their form; another seed has its own keys.
  EXPECT_EQ(data_dir_.wallet_file("Principal.wots"), "9");
  EXPECT_EQ(data_dir_.wallet_file("Restauré.wots"), "8");
  OneTimeKeyCursor other("Autre");
  WalletCache other_cache;
  auto lock = other.lock_for_spend();
  EXPECT_EQ(lock.burn_next_key(SecretBytes(Bytes(64, 0x17)), 0, other_cache)->index, 0u);
}

// The keys' files, named by the digest of their first public key.
std::string key_set_file(ByteView master_seed, const std::string& suffix) {
  const std::string first = wots_keygen_from_seed(master_seed.first(32), 0).public_key;
  return ".keys-" + hex_encode(sha256(as_bytes(first))) + suffix;
}

TEST_F(OneTimeKeyCursorTest, TheKeysFilesAreOwnerOnlyAndNoLinkIsFollowed) {
  OneTimeKeyCursor cursor("Principal");
  WalletCache cache;
  {
    auto lock = cursor.lock_for_spend();
    ASSERT_TRUE(lock.burn_next_key(seed_, 0, cache).ok());
  }
  EXPECT_EQ(data_dir_.wallet_file(key_set_file(seed_, ".wots")), "1");
  for (const char* suffix : {".lock", ".wots"}) {
    struct stat info {};
    ASSERT_EQ(::stat((data_dir_.wallet_folder() / key_set_file(seed_, suffix)).c_str(), &info), 0) << suffix;
    EXPECT_EQ(info.st_mode & 0777, 0600u) << suffix;
  }
  // A link in place of the lock file: refused, and no key handed out.
  const std::filesystem::path lock_file = data_dir_.wallet_folder() / key_set_file(seed_, ".lock");
  std::filesystem::remove(lock_file);
  std::filesystem::create_symlink(data_dir_.root() / "elsewhere", lock_file);
  auto lock = cursor.lock_for_spend();
  auto key = lock.burn_next_key(seed_, 0, cache);
  ASSERT_FALSE(key.ok());
  EXPECT_TRUE(key.error().starts_with(kWotsKeysNotLocked)) << key.error();
  EXPECT_FALSE(std::filesystem::exists(data_dir_.root() / "elsewhere"));
  EXPECT_EQ(data_dir_.wallet_file("Principal.wots"), "1");
}

}  // namespace
}  // namespace orbanite
