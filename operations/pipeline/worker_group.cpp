#include "operations/pipeline/worker_group.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace orbanite::ops {

unsigned worker_count(unsigned threads, std::size_t limit) {
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  if (limit != 0 && threads > limit) threads = static_cast<unsigned>(limit);
  return std::max(1u, threads);
}

void run_workers(unsigned threads, const std::function<void()>& worker) {
  threads = std::max(1u, threads);
  std::mutex failure_lock;
  std::exception_ptr failure;
  auto guarded = [&] {
    try {
      worker();
    } catch (...) {
      const std::lock_guard<std::mutex> hold(failure_lock);
      if (!failure) failure = std::current_exception();
    }
  };
  {
    std::vector<std::jthread> pool;
    pool.reserve(threads - 1);
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(guarded);
    guarded();
  }  // every worker joined here
  if (failure) std::rethrow_exception(failure);
}

void parallel_for_index(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& body) {
  if (count == 0) return;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  run_workers(worker_count(threads, count), [&] {
    try {
      for (std::size_t i = next.fetch_add(1); i < count && !stop.load(); i = next.fetch_add(1)) body(i);
    } catch (...) {
      stop = true;  // the others finish their current index and leave
      throw;
    }
  });
}

}  // namespace orbanite::ops
