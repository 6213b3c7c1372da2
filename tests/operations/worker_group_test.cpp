/*
 * Checks that parallel_for_index runs its body exactly once per index, stays on the calling thread
 * when given one thread, and passes a body's exception back to the caller.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "operations/pipeline/worker_group.h"

namespace orbanite::ops {
namespace {

TEST(ParallelForIndex, EveryIndexOnceWhateverTheThreads) {
  for (unsigned threads : {0u, 1u, 3u, 64u}) {
    // Atomic counters, since bodies may run concurrently; counting rather than flagging lets a
    // repeated index show up as 2, and a skipped one as 0.
    std::vector<std::atomic<int>> visits(500);
    parallel_for_index(visits.size(), threads, [&](std::size_t i) { visits[i].fetch_add(1); });
    for (std::size_t i = 0; i < visits.size(); ++i) ASSERT_EQ(visits[i].load(), 1) << threads << " threads, " << i;
  }
}

TEST(ParallelForIndex, OneThreadIsTheCaller) {
  const std::thread::id caller = std::this_thread::get_id();
  parallel_for_index(20, 1, [&](std::size_t) { EXPECT_EQ(std::this_thread::get_id(), caller); });
}

// A broken precondition in one body fails the whole loop, once every thread
// has stopped, instead of ending the process.
TEST(ParallelForIndex, AThrowReachesTheCaller) {
  for (unsigned threads : {1u, 4u}) {
    EXPECT_THROW(parallel_for_index(1000, threads,
                                    [&](std::size_t i) {
                                      // Index 3 of 1000 throws early, while most indices may still
                                      // be pending.
                                      if (i == 3) throw std::logic_error("broken");
                                    }),
                 std::logic_error)
        << threads;
  }
}

}  // namespace
}  // namespace orbanite::ops
