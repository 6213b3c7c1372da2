/*
 * Checks how the wallet brings its local copy of the chain up to date against a fake node. A sync
 * asks /info for the node's heights, compares them with the local L1 height and L2 micro index,
 * and requests /sync_blocks when the node is ahead. Downloaded entries are appended to the active
 * wallet's chain file and to the list kept in memory, which answers while the heights stay the
 * same. The tests therefore set the fake routes first, then sync, then compare the returned text,
 * the file and the recorded requests.
 */
#include "wallet/chain/block_cache.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "primitives/json/reader.h"
#include "primitives/json/writer.h"
#include "tests/support/fake_remote.h"
#include "tests/support/output_sealer.h"
#include "tests/support/temp_data_dir.h"
#include "wallet/files/active_wallet.h"
#include "wallet/status/status_text.h"

namespace orbanite {
namespace {

using testing::FakeAnswer;
using testing::FakeBlock;
using testing::RecordedRequest;
using testing::RemoteRole;

// Height and micro index both go into the key text, so entries that share a height stay distinct:
// block(5) carries key5_0 and block(5, true, 3) carries key5_3.
FakeBlock block(std::uint64_t height, bool is_l2 = false, std::uint64_t micro_index = 0) {
  FakeBlock b;
  b.height = height;
  b.is_l2 = is_l2;
  b.micro_index = micro_index;
  b.timestamp = 1700000000 + static_cast<std::int64_t>(height);
  b.transaction = testing::transfer({}, {}, "key" + std::to_string(height) + "_" + std::to_string(micro_index));
  return b;
}

std::string info(std::uint64_t blocks, std::uint64_t l2_blocks) {
  return R"({"blocks":)" + std::to_string(blocks) + R"(,"l2_blocks":)" + std::to_string(l2_blocks) + "}";
}

// The text the node sends, as the local file must hold it: the whole list
// written with write_json_array.
std::string list_text(const std::vector<FakeBlock>& blocks) {
  // Parsing and writing again gives the writer's own form, so a comparison does not depend on how
  // block_entry_json lays out its text.
  std::vector<json::Value> values;
  for (const auto& b : blocks) values.push_back(json::parse(testing::block_entry_json(b)).value());
  json::Writer out;
  json::write_json_array(out, values);
  return std::move(out).finish();
}

// The comma is added once the body is longer than its opening bracket, so an empty list gives
// "[]".
std::string entries_answer(const std::vector<FakeBlock>& blocks) {
  std::string body = "[";
  for (const auto& b : blocks) body += (body.size() > 1 ? "," : "") + testing::block_entry_json(b);
  return body + "]";
}

class ChainSyncTest : public testing::TempDataDirTest {
 protected:
  // The fake must be in place before the first sync, and the wallet folder must exist because some
  // tests sync before they put any file there.
  void SetUp() override {
    testing::use_fake_remote(remote);
    std::filesystem::create_directories(data_dir_.wallet_folder());
  }

  // Keeps the query string, which carries the local positions, and leaves out /info, which is
  // requested even when nothing is downloaded.
  std::vector<std::string> sync_paths() {
    std::vector<std::string> paths;
    for (const auto& r : remote.requests_to(RemoteRole::Node))
      if (r.path.rfind("/sync_blocks", 0) == 0) paths.push_back(r.path);
    return paths;
  }

  std::string chain_file() { return data_dir_.wallet_file("Principal_chain.json"); }

  testing::FakeRemote remote;
};

TEST_F(ChainSyncTest, FirstSyncDownloadsFromZeroAndWritesTheFile) {
  // The heights are deliberately out of order and mix both layers: the expected text keeps the
  // node's order, so sorting the entries would fail here.
  const std::vector<FakeBlock> chain = {block(1), block(5), block(5, true, 3), block(2, true, 1)};
  remote.on_node("GET", "/info", FakeAnswer{200, info(5, 3)});
  remote.on_node("GET", "/sync_blocks?last_l1=0&last_l2=0", FakeAnswer{200, entries_answer(chain)});

  auto text = sync_blocks();
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(*text, list_text(chain));
  EXPECT_EQ(chain_file(), *text);
  EXPECT_EQ(sync_paths(), std::vector<std::string>{"/sync_blocks?last_l1=0&last_l2=0"});
}

// The first download brings the whole chain, which may take longer than the
// request timeout: it completes as long as its bytes keep coming.
TEST_F(ChainSyncTest, AFirstDownloadSlowerThanTheTimeoutCompletes) {
  // Ten pieces 300 ms apart: three seconds against the 2 s timeout.
  std::vector<FakeBlock> chain;
  for (std::uint64_t height = 1; height <= 20; ++height) chain.push_back(block(height));
  remote.on_node("GET", "/info", FakeAnswer{200, info(20, 0)});
  FakeAnswer slow{200, entries_answer(chain)};
  // A single pause of 300 ms stays far below the timeout; the sum of the pauses is what exceeds
  // it.
  slow.trickle = std::chrono::milliseconds(300);
  remote.on_node("GET", "/sync_blocks?last_l1=0&last_l2=0", slow);

  auto text = sync_blocks();
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(*text, list_text(chain));
  EXPECT_EQ(chain_file(), *text);
}

TEST_F(ChainSyncTest, UnchangedHeightsAnswerFromMemoryEvenWhenTheFileChanged) {
  remote.serve_chain({block(1), block(2)});
  auto first = sync_blocks();
  ASSERT_TRUE(first) << first.error();
  // The file now differs from memory, so the second answer shows which of the two was used.
  data_dir_.put_wallet_file("Principal_chain.json", "[]");
  remote.clear_requests();

  auto second = sync_blocks();
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(*second, *first);
  EXPECT_TRUE(sync_paths().empty());
  EXPECT_EQ(chain_file(), "[]");
}

// Entries without is_l2 are L1 entries; the height of an L2 entry never
// raises the local L1 height; a lower micro index alone still downloads,
// sending both local positions.
TEST_F(ChainSyncTest, TheLocalPositionsFollowTheReadingRules) {
  // Heights 4 and 6 count as L1, the second because its is_l2 is the number 1 and not true, which
  // gives last_l1=6. The entry at height 9 is L2 and gives last_l2=2. The node reports 6 and 5, so
  // the L2 side alone is behind.
  data_dir_.put_wallet_file(
      "Principal_chain.json",
      R"([{"height":4,"transaction":null},{"height":9,"is_l2":true,"micro_index":2},{"height":6,"is_l2":1}])");
  remote.on_node("GET", "/info", FakeAnswer{200, info(6, 5)});
  // Registered without a query, this route answers whatever positions are sent; the path
  // comparison below is what checks them.
  remote.on_node("GET", "/sync_blocks", FakeAnswer{200, "[]"});
  ASSERT_TRUE(sync_blocks());
  EXPECT_EQ(sync_paths(), std::vector<std::string>{"/sync_blocks?last_l1=6&last_l2=2"});
}

TEST_F(ChainSyncTest, AnAnswerThatRepeatsEntriesIsAppendedAgain) {
  remote.on_node("GET", "/info", FakeAnswer{200, info(1, 0)});
  remote.on_node("GET", "/sync_blocks", FakeAnswer{200, entries_answer({block(1)})});
  ASSERT_TRUE(sync_blocks());
  // The height must rise from 1 to 2, otherwise the second sync would answer from memory and never
  // see the repeated entry.
  remote.on_node("GET", "/info", FakeAnswer{200, info(2, 0)});
  remote.on_node("GET", "/sync_blocks", FakeAnswer{200, entries_answer({block(1), block(2)})});
  auto text = sync_blocks();
  ASSERT_TRUE(text);
  // One local entry plus the two downloaded ones gives three: the sync does not look for
  // duplicates.
  EXPECT_EQ(*text, list_text({block(1), block(1), block(2)}));
  EXPECT_EQ(chain_file(), *text);
}

TEST_F(ChainSyncTest, AFailedDownloadLeavesFileAndCacheAsTheyWere) {
  remote.serve_chain({block(1)});
  ASSERT_TRUE(sync_blocks());
  const std::string before = chain_file();
  // Height 2 against the local 1 forces the download that the next route makes fail.
  remote.on_node("GET", "/info", FakeAnswer{200, info(2, 0)});
  remote.on_node("GET", "/sync_blocks", FakeAnswer{500, "panne"});
  auto failed = sync_blocks();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "❌ Rejeté par le Nœud : panne");
  EXPECT_EQ(chain_file(), before);
  // The next sync with the same heights downloads again: the failure was not cached.
  remote.clear_requests();
  (void)sync_blocks();
  // Had height 2 been cached by the failed sync, this count would be 0.
  EXPECT_EQ(sync_paths().size(), 1u);
}

// An empty or unreadable answer changes nothing, but the heights are cached:
// it is not asked again until the node reports other heights.
TEST_F(ChainSyncTest, AnEmptyOrUnreadableAnswerIsNotRetried) {
  // Goes up on each pass, 3 then 4, so the heights cached by the first answer do not hide the
  // second one.
  std::uint64_t height = 3;
  for (const std::string answer : {"[]", "pas du json"}) {
    remote.on_node("GET", "/info", FakeAnswer{200, info(height++, 0)});
    remote.on_node("GET", "/sync_blocks", FakeAnswer{200, answer});
    remote.clear_requests();
    auto text = sync_blocks();
    ASSERT_TRUE(text) << answer;
    // With no local entries the result is still a valid empty list, even after an answer that is
    // not JSON.
    EXPECT_EQ(*text, "[]");
    (void)sync_blocks();
    EXPECT_EQ(sync_paths().size(), 1u) << answer << ": the second sync answers from memory";
  }
  EXPECT_TRUE(chain_file().empty()) << "no file written";
}

TEST_F(ChainSyncTest, InfoFailuresAndUnreadableInfo) {
  remote.on_node("GET", "/info", FakeAnswer{503, "occupé"});
  auto failed = sync_blocks();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "❌ Rejeté par le Nœud : occupé");
  auto height = fetch_chain_height();
  ASSERT_FALSE(height);
  EXPECT_EQ(height.error(), "❌ Rejeté par le Nœud : occupé");

  // Not JSON: both heights 0, so no download; the local list is returned.
  data_dir_.put_wallet_file("Principal_chain.json", list_text({block(1)}));
  remote.on_node("GET", "/info", FakeAnswer{200, "<html>"});
  auto text = sync_blocks();
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, list_text({block(1)}));
  EXPECT_TRUE(sync_paths().empty());
  height = fetch_chain_height();
  ASSERT_FALSE(height);
  // The height alone has no local list to fall back on, so an unreadable answer is an error here
  // while sync_blocks succeeds.
  EXPECT_EQ(height.error(), "err");

  // Valid JSON with a negative count is no failure: it reads as 0, which keeps the unsigned result
  // from wrapping to a huge height.
  remote.on_node("GET", "/info", FakeAnswer{200, R"({"blocks":-4})"});
  height = fetch_chain_height();
  ASSERT_TRUE(height);
  EXPECT_EQ(*height, 0u);
}

TEST_F(ChainSyncTest, SwitchingWalletsReadsTheOtherWalletsFile) {
  remote.serve_chain({block(1)});
  ASSERT_TRUE(sync_blocks());
  data_dir_.put_wallet_file("Autre_chain.json", list_text({block(1), block(7)}));
  ASSERT_TRUE(set_active_wallet("Autre"));
  // An empty download adds nothing, so the expected entries can come from the other wallet's file
  // alone.
  remote.on_node("GET", "/sync_blocks", FakeAnswer{200, "[]"});
  auto text = sync_blocks();
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, list_text({block(1), block(7)}));
}

TEST_F(ChainSyncTest, ADownloadWritesOnlyItsEntriesOntoTheFile) {
  remote.serve_chain({block(1), block(2)});
  ASSERT_TRUE(sync_blocks());
  const std::string before = chain_file();
  remote.serve_chain({block(1), block(2), block(3)});
  auto view = sync_chain_view();
  ASSERT_TRUE(view);
  // Three entries and not five: this fake answer leaves out the blocks the wallet already holds.
  EXPECT_EQ(view->size(), 3u);
  const std::string after = chain_file();
  EXPECT_EQ(after, list_text({block(1), block(2), block(3)}));
  // Without its closing bracket, the old text must be an exact prefix of the new one, so the
  // entries already on disk keep their bytes.
  EXPECT_EQ(after.substr(0, before.size() - 1), before.substr(0, before.size() - 1));
}

TEST_F(ChainSyncTest, TheChainFilePassReadsTheFileWithoutTheNetwork) {
  data_dir_.put_wallet_file("Principal_chain.json", list_text({block(1), block(8, true, 4)}));
  auto view = chain_view_from_file("Principal");
  ASSERT_TRUE(view);
  EXPECT_EQ(view->size(), 2u);
  // The L2 entry at height 8 counts for the overall height but not for the L1 height, which stays
  // at 1.
  EXPECT_EQ(view->highest_height(), 8u);
  EXPECT_EQ(view->highest_l1_height(), 1u);
  EXPECT_TRUE(remote.requests().empty());
}

}  // namespace
}  // namespace orbanite
