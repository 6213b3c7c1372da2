/*
 * Checks loading the chain file and adding entries to it, always against the bytes that writing
 * the whole list at once would give. load_chain_file returns the view, the file's state and
 * whether it was repaired; storing then extends the view and passes that state on, so load must
 * come before store. A file that is in step grows in place by overwriting its closing bracket, and
 * another one is rewritten whole. Cut, foreign, hand-written and very large files are covered, as
 * are a change made behind the reader's back and a FIFO.
 */
#include "wallet/chain/chain_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <fstream>
#include <string>
#include <vector>

#include "primitives/json/reader.h"
#include "primitives/json/writer.h"
#include "tests/support/temp_data_dir.h"

namespace orbanite {
namespace {

// Members stand in alphabetical order and without blanks, so parsing and writing an entry gives
// the same text back. The tests rely on this when they compare whole files and count written bytes
// from the size of this text.
std::string entry_text(int height, bool is_l2 = false) {
  return R"({"height":)" + std::to_string(height) + R"(,"is_l2":)" + (is_l2 ? "true" : "false") +
         R"(,"micro_index":0,"timestamp":5,"transaction":{"fee":0,"inputs":[],"outputs":[],"public_key":"k)" +
         std::to_string(height) + R"(","tx_type":"Standard","wots_signature":null}})";
}

std::vector<BlockEntry> entries(std::initializer_list<int> heights) {
  std::vector<BlockEntry> list;
  for (int height : heights) list.emplace_back(json::parse(entry_text(height)).value());
  return list;
}

// What write_json_array of the whole list gives.
std::string whole_list_text(const std::vector<std::string>& texts) {
  std::vector<json::Value> values;
  for (const auto& text : texts) values.push_back(json::parse(text).value());
  json::Writer out;
  json::write_json_array(out, values);
  return std::move(out).finish();
}

// A file that cannot be opened reads as an empty string.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream closes at the end of the statement, so the text is on disk before the next
// line of a test reads it.
void write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Gives each test its own wallet folder and the path of a chain file that does not exist yet.
class ChainFileTest : public testing::TempDataDirTest {
 protected:
  ChainFileTest() {
    std::filesystem::create_directories(data_dir_.wallet_folder());
    path = data_dir_.wallet_folder() / "Principal_chain.json";
  }

  // Stores `added` after `state`'s view and returns the new view.
  ChainView store(LoadedChain& loaded, std::vector<BlockEntry> added, std::uint64_t* written = nullptr) {
    // The added entries become the last segment of the grown view. The store gets both that
    // segment, for adding in place, and the whole view, for a rewrite.
    ChainView after = loaded.view.appended(std::move(added));
    const std::uint64_t bytes = store_chain_entries(path, loaded.file, after, *after.segments().back());
    if (written) *written = bytes;
    // The next store has to start from the grown view; with the old one, a rewrite would lose the
    // entries just added.
    loaded.view = after;
    return after;
  }

  std::filesystem::path path;
};

TEST_F(ChainFileTest, AppendsStayByteIdenticalToTheWholeListWritten) {
  LoadedChain loaded = load_chain_file(path);  // no file yet
  EXPECT_TRUE(loaded.view.empty());
  store(loaded, entries({1, 2}));
  EXPECT_EQ(read_file(path), whole_list_text({entry_text(1), entry_text(2)}));
  std::uint64_t written = 0;
  store(loaded, entries({3}), &written);
  EXPECT_EQ(read_file(path), whole_list_text({entry_text(1), entry_text(2), entry_text(3)}));
  // Only the new entry, its comma and the closing bracket.
  EXPECT_EQ(written, entry_text(3).size() + 2);
  EXPECT_EQ(loaded.view.to_json(), read_file(path));

  const LoadedChain again = load_chain_file(path);
  EXPECT_EQ(again.view.size(), 3u);
  EXPECT_TRUE(again.file.in_step);
  EXPECT_FALSE(again.repaired);
}

TEST_F(ChainFileTest, AnEmptyListFileTakesItsFirstEntriesWithoutAComma) {
  write_file(path, "[]");
  LoadedChain loaded = load_chain_file(path);
  ASSERT_TRUE(loaded.file.in_step);
  std::uint64_t written = 0;
  store(loaded, entries({4}), &written);
  EXPECT_EQ(read_file(path), whole_list_text({entry_text(4)}));
  // The new text starts at the closing bracket of "[]", so only the entry and a new bracket are
  // written, one byte less than when a comma is needed.
  EXPECT_EQ(written, entry_text(4).size() + 1);
}

// A crash can stop an append after any byte: the earlier list always reads
// back, the file is closed again after the complete entries, and the next
// append continues in place.
TEST_F(ChainFileTest, ACutAppendLeavesTheEarlierEntriesReadable) {
  const std::string before = whole_list_text({entry_text(1), entry_text(2)});
  const std::string tail = "," + entry_text(3) + "," + entry_text(4) + "]";
  const std::string full = before.substr(0, before.size() - 1) + tail;
  // The first cut removes just the bracket after entry 2, and the last one keeps everything but
  // the final bracket. No cut leaves a closed list, which is why a repair is expected every time.
  for (std::size_t cut = before.size() - 1; cut < full.size(); ++cut) {
    write_file(path, full.substr(0, cut));
    LoadedChain loaded = load_chain_file(path);
    // The comma takes the place of the old bracket, so entry 3 ends at the old size plus its own
    // length. Entry 4 ends one comma and its own length later. An entry counts only once its last
    // byte is there.
    const std::size_t third_end = before.size() + entry_text(3).size();
    const std::size_t fourth_end = third_end + 1 + entry_text(4).size();
    const std::size_t complete = cut >= fourth_end ? 4 : cut >= third_end ? 3 : 2;
    ASSERT_EQ(loaded.view.size(), complete) << "cut at " << cut;
    EXPECT_TRUE(loaded.repaired) << cut;
    std::vector<std::string> kept = {entry_text(1), entry_text(2), entry_text(3), entry_text(4)};
    kept.resize(complete);
    EXPECT_EQ(read_file(path), whole_list_text(kept)) << cut;
    EXPECT_TRUE(loaded.file.in_step) << cut;
  }
  // The repaired file grows in place again.
  write_file(path, full.substr(0, before.size() + 5));
  LoadedChain loaded = load_chain_file(path);
  std::uint64_t written = 0;
  store(loaded, entries({9}), &written);
  EXPECT_EQ(written, entry_text(9).size() + 2);
  EXPECT_EQ(read_file(path), whole_list_text({entry_text(1), entry_text(2), entry_text(9)}));
}

TEST_F(ChainFileTest, AFileThatIsNoArrayReadsAsEmptyAndIsRewrittenWhole) {
  // The last text is a JSON string holding a bracket, which must not be taken for the start of a
  // list.
  for (const std::string text : {"", "{}", "nonsense", "\"[\""}) {
    write_file(path, text);
    LoadedChain loaded = load_chain_file(path);
    EXPECT_TRUE(loaded.view.empty()) << text;
    EXPECT_FALSE(loaded.file.in_step) << text;
    EXPECT_EQ(read_file(path), text) << "left alone until the next download";
    store(loaded, entries({1}));
    EXPECT_EQ(read_file(path), whole_list_text({entry_text(1)})) << text;
  }
}

// A list written by hand (blanks, members out of order) reads whole; it is
// not appended to in place but rewritten in the compact form.
TEST_F(ChainFileTest, AListNotInTheCompactFormIsRewrittenAtTheNextDownload) {
  const std::string spaced = "[ " + entry_text(1) + " ,\n" + entry_text(2) + " ]\n";
  write_file(path, spaced);
  LoadedChain loaded = load_chain_file(path);
  EXPECT_EQ(loaded.view.size(), 2u);
  EXPECT_FALSE(loaded.file.in_step);
  // The list is complete, so nothing is repaired and loading leaves the file as it is.
  EXPECT_FALSE(loaded.repaired);
  store(loaded, entries({3}));
  EXPECT_EQ(read_file(path), whole_list_text({entry_text(1), entry_text(2), entry_text(3)}));
  EXPECT_TRUE(loaded.file.in_step);
}

TEST_F(ChainFileTest, EntriesLargerThanOneReadBlockRead) {
  // The key alone takes 40 MiB. The small entry behind it shows that reading goes on correctly
  // after the large one.
  std::string big = R"({"height":1,"transaction":{"fee":0,"inputs":[],"outputs":[],"public_key":")" +
                    std::string(40u << 20, 'a') + R"(","tx_type":"Standard","wots_signature":null}})";
  write_file(path, "[" + big + "," + entry_text(2) + "]");
  LoadedChain loaded = load_chain_file(path);
  ASSERT_EQ(loaded.view.size(), 2u);
  EXPECT_TRUE(loaded.file.in_step);
  EXPECT_TRUE(loaded.view.segments()[0]->front().transaction_reads());
}

TEST_F(ChainFileTest, AChangeOnDiskIsNoticed) {
  LoadedChain loaded = load_chain_file(path);
  store(loaded, entries({1}));
  EXPECT_TRUE(chain_file_unchanged(path, loaded.file));
  // The new list is longer than the stored one, so the change shows in the size even if both
  // writes fall within the same clock tick.
  write_file(path, whole_list_text({entry_text(1), entry_text(2)}));
  EXPECT_FALSE(chain_file_unchanged(path, loaded.file));
}

}  // namespace
}  // namespace orbanite

namespace orbanite {
namespace {

// A FIFO in the chain file's place must not hold the sync up: it reads as
// no list, and the next download replaces it with a real file.
TEST(ChainFileRead, AFifoInTheFilesPlaceReadsAsNoListAtOnce) {
  testing::TempDataDir data_dir;
  std::filesystem::create_directories(data_dir.wallet_folder());
  const auto path = data_dir.wallet_folder() / "Principal_chain.json";
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  // Opening a FIFO for reading normally waits for a writer, so the load runs on its own thread
  // with a time limit instead of hanging the whole test run.
  auto loaded = std::async(std::launch::async, [&] { return load_chain_file(path).view.size(); });
  // The future from std::async waits for its thread when destroyed, so leaving the test with the
  // reader still stuck would hang. Opening the write end lets the reader's open return, and
  // closing it gives the reader an end of file. Without a reader the non-blocking open fails,
  // hence the check before close.
  if (loaded.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // Let the stuck reader go before failing.
    const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
    FAIL() << "the read blocked";
  }
  EXPECT_EQ(loaded.get(), 0u);
}

}  // namespace
}  // namespace orbanite
