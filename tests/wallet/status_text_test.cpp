#include "wallet/status/status_text.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace orbanite {
namespace {

TEST(StatusText, StartsEmptyAndKeepsTheLastWrite) {
  EXPECT_EQ(get_status_text(), "");
  set_status_text("⏳ Synchronisation...");
  set_status_text("🔍 Recherche");
  EXPECT_EQ(get_status_text(), "🔍 Recherche");
  set_status_text("");
  EXPECT_EQ(get_status_text(), "");
}

// A writer that fails while it holds the lock leaves the text poisoned for
// good: reads give the empty text and writes are dropped, without failing.
TEST(StatusText, WriterFailingUnderTheLockPoisonsItForGood) {
  set_status_text("avant");
  std::thread writer([] {
    try {
      STATUS_TEXT().write([](std::string& text, bool) {
        text = "à moitié";
        throw std::runtime_error("writer died");
      });
    } catch (const std::runtime_error&) {
    }
  });
  writer.join();

  EXPECT_TRUE(STATUS_TEXT().poisoned());
  EXPECT_EQ(get_status_text(), "");
  set_status_text("après");
  EXPECT_EQ(get_status_text(), "");
}

// Many writers and a reader at once: every read is one whole written text.
TEST(StatusText, ConcurrentWritersNeverTearTheText) {
  const std::vector<std::string> texts = {std::string(300, 'a'), std::string(5, 'b'), std::string(1000, 'c')};
  std::atomic<bool> stop{false};
  std::vector<std::thread> writers;
  for (const auto& text : texts) {
    writers.emplace_back([&, text] {
      while (!stop) set_status_text(text);
    });
  }
  for (int i = 0; i < 20000; ++i) {
    const std::string seen = get_status_text();
    ASSERT_TRUE(seen.empty() || seen == texts[0] || seen == texts[1] || seen == texts[2]) << seen.size();
  }
  stop = true;
  for (auto& writer : writers) writer.join();
}

}  // namespace
}  // namespace orbanite
