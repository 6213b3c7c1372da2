/*
 * Checks that a wallet's scan cache survives the trip to disk and that the copy held in memory
 * never hides a newer file. A plain save writes the given cache, while a merged save joins it with
 * what the file already holds. Loads can also hand out a stamp of the file state they came from,
 * which the caller passes back to the merged save. Tests compare load_wallet_cache with the file's
 * own text, parsed separately, so an error in the held copy cannot confirm itself.
 */
#include "wallet/files/wallet_cache_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_data_dir.h"
#include "wallet/files/active_wallet.h"
#include "wallet/files/atomic_file.h"
#include "wallet/files/wallet_paths.h"

namespace orbanite {
namespace {

namespace fs = std::filesystem;
using testing::TempDataDirTest;

WalletCache sample_cache() {
  WalletCache cache;
  cache.last_scanned_height = 1520;
  // The largest 64-bit value, 2^64 - 1: a JSON path that went through a double would round it and
  // break the round trip.
  cache.last_scanned_micro_index = 18446744073709551615ull;
  cache.my_decrypted_payloads["ab01"] = "5000000000|ff|[1,2]";
  cache.known_spent_key_images.insert("image");
  cache.known_used_wots_pubkeys.insert("cle");
  return cache;
}

class WalletCacheFileTest : public TempDataDirTest {};

TEST_F(WalletCacheFileTest, FreshSystemLoadsEmptyAndSaveFailsWithoutCreatingTheFolder) {
  // A missing file is no error for a load, which gives a default cache, whereas a save reports
  // failure when the wallet folder is absent.
  EXPECT_EQ(load_wallet_cache("Principal"), WalletCache{});
  EXPECT_FALSE(save_wallet_cache("Principal", sample_cache()).ok());
  EXPECT_FALSE(fs::exists(data_dir_.wallet_folder()));
}

TEST_F(WalletCacheFileTest, SavedCacheLoadsBackWhole) {
  // Called for its effect on the folder: without it the save below would fail as in the previous
  // test.
  ASSERT_TRUE(vault_path("Principal").ok());
  const WalletCache cache = sample_cache();
  ASSERT_TRUE(save_wallet_cache("Principal", cache).ok());
  EXPECT_EQ(load_wallet_cache("Principal"), cache);
  EXPECT_EQ(data_dir_.wallet_file("Principal.cache"), cache.to_json());
  struct stat info {};
  ASSERT_EQ(::stat((data_dir_.wallet_folder() / "Principal.cache").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(WalletCacheFileTest, UnusableFileLoadsAsTheEmptyCache) {
  // Covers text that is no JSON, JSON of the wrong shape and a negative height for an unsigned
  // field. All end in the default cache, with no partly filled one.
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
  // The name is taken once, before the switch; asking for the active wallet again at save time
  // would put A's findings into B's file.
  const std::string started_with = get_active_wallet();
  ASSERT_TRUE(set_active_wallet("B").ok());
  ASSERT_TRUE(save_wallet_cache(started_with, sample_cache()).ok());
  EXPECT_EQ(load_wallet_cache("A"), sample_cache());
  EXPECT_EQ(load_wallet_cache("B"), WalletCache{});
}

// The cache kept in memory is the file's only while the file is the one it
// came from: any write to the file, by another writer or another process,
// is read at the next load.
TEST_F(WalletCacheFileTest, TheCacheHeldInMemoryFollowsTheFile) {
  ASSERT_TRUE(vault_path("Principal").ok());
  const fs::path file = data_dir_.wallet_folder() / "Principal.cache";
  WalletCache first = sample_cache();
  ASSERT_TRUE(save_wallet_cache_merged("Principal", first));
  EXPECT_EQ(load_wallet_cache("Principal"), first);

  WalletCache replaced;
  replaced.last_scanned_height = 7;
  // Replaces the file through a rename, so the path now leads to a different file than the one the
  // held copy came from.
  ASSERT_TRUE(write_file_atomically(file, replaced.to_json()).ok());
  EXPECT_EQ(load_wallet_cache("Principal"), replaced) << "renamed over";

  WalletCache in_place;
  in_place.known_used_wots_pubkeys = {"ecrite-sur-place"};
  // Rewrites the existing file instead of renaming over it, so a check that looked at the file's
  // identity alone would miss this change.
  data_dir_.put_wallet_file("Principal.cache", in_place.to_json());
  EXPECT_EQ(load_wallet_cache("Principal"), in_place) << "written in place";

  // Another process's merged save, from a child that holds the same memory.
  ASSERT_TRUE(write_file_atomically(file, first.to_json()).ok());
  // Fills the memory copy just before the fork, so parent and child both start with `first` held
  // and only the child's write makes the parent's copy stale.
  ASSERT_EQ(load_wallet_cache("Principal"), first);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Starts empty apart from one image. The parent later expects `first` plus that image, which
    // holds only if the merged save keeps what the file had.
    WalletCache theirs;
    theirs.known_spent_key_images = {"depense-autre-processus"};
    ::_exit(save_wallet_cache_merged("Principal", theirs).ok() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The child reports its save through the exit code, since a gtest failure recorded there would
  // not reach the parent.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  WalletCache both = first;
  both.known_spent_key_images.insert("depense-autre-processus");
  EXPECT_EQ(load_wallet_cache("Principal"), both);

  fs::remove(file);
  EXPECT_EQ(load_wallet_cache("Principal"), WalletCache{}) << "removed";
}

TEST_F(WalletCacheFileTest, EachWalletHasItsOwnCacheInMemory) {
  ASSERT_TRUE(vault_path("A").ok());
  WalletCache a = sample_cache(), b;
  b.last_scanned_height = 99;
  b.my_decrypted_payloads["cd02"] = "1|aa|[3]";
  ASSERT_TRUE(save_wallet_cache_merged("A", a));
  ASSERT_TRUE(save_wallet_cache_merged("B", b));
  // Loading A, B, A, B shows that fetching one wallet's cache neither replaces nor alters the
  // other's.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(load_wallet_cache("A"), a);
    EXPECT_EQ(load_wallet_cache("B"), b);
  }
}

// Scans on many threads, each from the cache it loaded: every save lands
// in the file and in what the next load gives, whichever way it was read.
TEST_F(WalletCacheFileTest, SavesFromManyThreadsAllLand) {
  ASSERT_TRUE(vault_path("Principal").ok());
  ASSERT_TRUE(save_wallet_cache_merged("Principal", WalletCache{}));
  constexpr int kThreads = 8, kRounds = 5;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int round = 0; round < kRounds; ++round) {
        // Records the file state this load came from. Another thread may save before this one
        // does, and the stamp passed below lets the merged save know that.
        WalletCacheStamp stamp;
        WalletCache cache = load_wallet_cache("Principal", stamp);
        const std::string name = std::to_string(t) + "-" + std::to_string(round);
        cache.my_decrypted_payloads["capsule-" + name] = "1|" + name;
        cache.known_spent_key_images.insert("image-" + name);
        // A load can be out of date by the time it is saved and so carry a lower height than the
        // file. The final check still expects the highest, so merging must not move the height
        // back.
        cache.last_scanned_height = std::max<std::uint64_t>(cache.last_scanned_height, 10 * t + round);
        EXPECT_TRUE(save_wallet_cache_merged("Principal", std::move(cache), &stamp));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  const WalletCache held = load_wallet_cache("Principal");
  // Parses the file directly, so the comparison does not pass through the copy in memory.
  auto read = WalletCache::from_json(data_dir_.wallet_file("Principal.cache"));
  ASSERT_TRUE(read);
  EXPECT_EQ(held, *read);
  // Names built from thread and round are distinct, so 8 threads of 5 rounds must leave 40
  // entries; a lost save would leave fewer.
  EXPECT_EQ(held.my_decrypted_payloads.size(), std::size_t{kThreads * kRounds});
  EXPECT_EQ(held.known_spent_key_images.size(), std::size_t{kThreads * kRounds});
  // The last round of the last thread sets 10 * 7 + 4 = 74.
  EXPECT_EQ(held.last_scanned_height, 10u * (kThreads - 1) + kRounds - 1);
}

// One save after another, each from the last: the file always reads back
// as the cache saved, whatever each save added (to an empty or a filled
// collection, texts that need escaping) or changed; a save that adds
// nothing leaves the file untouched.
TEST_F(WalletCacheFileTest, EachSaveReadsBackAsTheCacheSaved) {
  ASSERT_TRUE(vault_path("Principal").ok());
  const fs::path file = data_dir_.wallet_folder() / "Principal.cache";
  // Order matters, as each step builds on the file left by the one before. The first changes
  // nothing, yet must leave a file that parses.
  const struct {
    const char* step;
    void (*change)(WalletCache&);
  } steps[] = {
      {"the first save", [](WalletCache&) {}},
      {"a payload into an empty map", [](WalletCache& c) { c.my_decrypted_payloads["c1"] = "1|a\"b\\|[1]"; }},
      {"a spend and a key", [](WalletCache& c) {
         c.known_spent_key_images.insert("i1");
         c.known_used_wots_pubkeys.insert("k\n1");
       }},
      {"more of each, and a position", [](WalletCache& c) {
         // \x01 is a control character that JSON requires to be escaped, and é checks that text
         // beyond ASCII survives.
         c.my_decrypted_payloads["c2\u00e9"] = "2|\x01|[2]";
         c.known_spent_key_images.insert("i2");
         c.known_used_wots_pubkeys.insert("k2");
         c.last_scanned_height = 40;
       }},
      {"a position alone", [](WalletCache& c) { c.last_scanned_micro_index = 3; }},
      {"a payload replaced", [](WalletCache& c) { c.my_decrypted_payloads["c1"] = "9|z|[9]"; }},
      {"a payload after the replacement", [](WalletCache& c) { c.my_decrypted_payloads["c3"] = "3|c|[3]"; }},
  };
  WalletCache expected;
  for (const auto& step : steps) {
    WalletCacheStamp stamp;
    WalletCache cache = load_wallet_cache("Principal", stamp);
    EXPECT_EQ(cache, expected) << step.step;
    step.change(cache);
    // Copied before the cache is moved into the save.
    expected = cache;
    ASSERT_TRUE(save_wallet_cache_merged("Principal", std::move(cache), &stamp)) << step.step;
    const auto read = WalletCache::from_json(data_dir_.wallet_file("Principal.cache"));
    ASSERT_TRUE(read) << step.step << ": " << data_dir_.wallet_file("Principal.cache");
    EXPECT_EQ(*read, expected) << step.step;
  }
  WalletCacheStamp before;
  WalletCache same = load_wallet_cache("Principal", before);
  same.known_spent_key_images.insert("i1");  // already there
  ASSERT_TRUE(save_wallet_cache_merged("Principal", std::move(same), &before));
  // Equal stamps show that the file was not rewritten, which a comparison of contents could not
  // tell.
  EXPECT_EQ(file_stamp(file), before) << "nothing added, nothing written";
}

}  // namespace
}  // namespace orbanite
