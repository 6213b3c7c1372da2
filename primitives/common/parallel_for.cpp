/*
 * Spreads a counted loop over short-lived threads and the calling one. Workers claim blocks by
 * advancing one atomic counter, so a quick worker simply takes more of them.
 */
#include "primitives/common/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace orbanite {

void parallel_for(std::size_t count, const std::function<void(std::size_t)>& body, unsigned threads,
                  std::size_t grain) {
  if (count == 0) return;
  if (grain == 0) grain = 1;
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  // Blocks are rounded up and no thread starts without one: 10 indices at grain 4 make 3 blocks,
  // so at most 3 workers.
  const std::size_t workers = std::min<std::size_t>(threads, (count + grain - 1) / grain);
  if (workers <= 1) {
    for (std::size_t i = 0; i < count; ++i) body(i);
    return;
  }
  std::atomic<std::size_t> next{0};
  std::mutex failure_lock;
  std::exception_ptr failure;
  auto work = [&] {
    try {
      for (std::size_t first = next.fetch_add(grain); first < count; first = next.fetch_add(grain)) {
        const std::size_t last = std::min(count, first + grain);
        for (std::size_t i = first; i < last; ++i) body(i);
      }
    } catch (...) {
      // Stops further claims; blocks already claimed run on.
      next = count;
      const std::lock_guard<std::mutex> hold(failure_lock);
      if (!failure) failure = std::current_exception();
    }
  };
  {
    // Leaving this scope joins the threads, so `failure` can then be read without the lock.
    std::vector<std::jthread> pool;
    pool.reserve(workers - 1);
    for (std::size_t t = 1; t < workers; ++t) pool.emplace_back(work);
    work();
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace orbanite
