/*
 * Checks that a wallet's scan cache comes back whole after a save, and that a load always yields a
 * usable value, with the empty cache standing in for a missing or unreadable file. Saving is
 * stricter: it reports failure and does not create the wallet folder, so tests that save call
 * vault_path first for that side effect. Both operations take the wallet's name from the caller.
 */
#include "wallet/files/wallet_cache_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/support/temp_data_dir.h"
#include "wallet/files/active_wallet.h"
#include "wallet/files/wallet_paths.h"

namespace orbanite {
namespace {

namespace fs = std::filesystem;
using testing::TempDataDirTest;

WalletCache sample_cache() {
  WalletCache cache;
  cache.last_scanned_height = 1520;
  // This is the largest 64-bit value; passing through a signed or floating type on the way to disk
  // would change it.
  cache.last_scanned_micro_index = 18446744073709551615ull;
  cache.my_decrypted_payloads["ab01"] = "5000000000|ff|[1,2]";
  cache.known_spent_key_images.insert("image");
  cache.known_used_wots_pubkeys.insert("cle");
  return cache;
}

class WalletCacheFileTest : public TempDataDirTest {};

TEST_F(WalletCacheFileTest, FreshSystemLoadsEmptyAndSaveFailsWithoutCreatingTheFolder) {
  EXPECT_EQ(load_wallet_cache("Principal"), WalletCache{});
  EXPECT_FALSE(save_wallet_cache("Principal", sample_cache()).ok());
  EXPECT_FALSE(fs::exists(data_dir_.wallet_folder()));
}

TEST_F(WalletCacheFileTest, SavedCacheLoadsBackWhole) {
  ASSERT_TRUE(vault_path("Principal").ok());
  const WalletCache cache = sample_cache();
  ASSERT_TRUE(save_wallet_cache("Principal", cache).ok());
  EXPECT_EQ(load_wallet_cache("Principal"), cache);
  // The file holds exactly the to_json() text, with nothing added around it.
  EXPECT_EQ(data_dir_.wallet_file("Principal.cache"), cache.to_json());
  struct stat info {};
  ASSERT_EQ(::stat((data_dir_.wallet_folder() / "Principal.cache").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(WalletCacheFileTest, UnusableFileLoadsAsTheEmptyCache) {
  // Covers text that does not parse as well as valid JSON of the wrong shape: an array, null, and
  // a negative height.
  for (const std::string content : {"", "{", "not json", "[]", "{\"last_scanned_height\":-1}", "null"}) {
    data_dir_.put_wallet_file("Principal.cache", content);
    EXPECT_EQ(load_wallet_cache("Principal"), WalletCache{}) << content;
  }
}

// A scan started for wallet A keeps writing A's cache after the user
// switched to B.
TEST_F(WalletCacheFileTest, CacheGoesToTheWalletTheScanStartedWith) {
  ASSERT_TRUE(vault_path("A").ok());
  ASSERT_TRUE(set_active_wallet("A").ok());
  // Keeps the name itself, so the switch to B below cannot redirect the save.
  const std::string started_with = get_active_wallet();
  ASSERT_TRUE(set_active_wallet("B").ok());
  ASSERT_TRUE(save_wallet_cache(started_with, sample_cache()).ok());
  EXPECT_EQ(load_wallet_cache("A"), sample_cache());
  EXPECT_EQ(load_wallet_cache("B"), WalletCache{});
}

}  // namespace
}  // namespace orbanite
