// Key generation is the cost of the index search and of filling a ring, and
// the key pairs are independent: split them over threads that live only for
// the call.
#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <limits>
#include <thread>

#include "primitives/precondition.h"
#include "primitives/wots/wots.h"

namespace orbanite {
namespace {

template <typename MakeOne>
std::vector<WotsKeypair> generate_spread(std::size_t count, unsigned threads, MakeOne make_one) {
  std::vector<WotsKeypair> pairs(count);
  if (count == 0) return pairs;
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t workers = std::min<std::size_t>(threads, count);
  // Workers take the next index from a shared counter, so an uneven machine
  // load does not leave one thread with a tail of its own.
  std::atomic<std::size_t> next{0};
  // A broken precondition in a worker ends the caller's task, not the process.
  std::mutex failure_lock;
  std::exception_ptr failure;
  auto work = [&] {
    try {
      for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) pairs[i] = make_one(i);
    } catch (...) {
      next = count;
      const std::lock_guard<std::mutex> hold(failure_lock);
      if (!failure) failure = std::current_exception();
    }
  };
  {
    std::vector<std::jthread> pool;
    pool.reserve(workers - 1);
    for (std::size_t t = 1; t < workers; ++t) pool.emplace_back(work);
    work();
  }  // joined here, before pairs leaves
  if (failure) std::rethrow_exception(failure);
  return pairs;
}

}  // namespace

std::vector<WotsKeypair> wots_keygen_from_seed_batch(ByteView seed, std::uint32_t first_index, std::size_t count,
                                                     unsigned threads) {
  require(seed.size() == 32, "WOTS seed must be 32 bytes");
  require(count <= std::size_t{std::numeric_limits<std::uint32_t>::max()} - first_index + 1,
          "WOTS key index range beyond 32 bits");
  return generate_spread(count, threads, [&](std::size_t i) {
    return wots_keygen_from_seed(seed, first_index + static_cast<std::uint32_t>(i));
  });
}

std::vector<WotsKeypair> wots_keygen_random_batch(std::size_t count, unsigned threads) {
  return generate_spread(count, threads, [](std::size_t) { return wots_keygen_random(); });
}

}  // namespace orbanite
