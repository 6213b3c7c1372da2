/*
 * Resolves a thread count and runs work on that many threads, joining them before it returns.
 */
#include "operations/pipeline/worker_group.h"

#include "primitives/common/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace orbanite::ops {

unsigned worker_count(unsigned threads, std::size_t limit) {
  // hardware_concurrency may report 0 when the count is unknown, hence the floor of 1.
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  if (limit != 0 && threads > limit) threads = static_cast<unsigned>(limit);
  return std::max(1u, threads);
}

void run_workers(unsigned threads, const std::function<void()>& worker) {
  threads = std::max(1u, threads);
  std::mutex failure_lock;
  std::exception_ptr failure;
  // An exception escaping a jthread would end the process through std::terminate, so it is caught
  // here; the first is kept and later ones are dropped.
  auto guarded = [&] {
    try {
      worker();
    } catch (...) {
      const std::lock_guard<std::mutex> hold(failure_lock);
      if (!failure) failure = std::current_exception();
    }
  };
  {
    // Leaving this block joins the pool, which lets the check below read failure without the lock.
    std::vector<std::jthread> pool;
    pool.reserve(threads - 1);
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(guarded);
    guarded();
  }  // every worker joined here
  if (failure) std::rethrow_exception(failure);
}

void parallel_for_index(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& body) {
  parallel_for(count, body, worker_count(threads, count));
}

}  // namespace orbanite::ops
