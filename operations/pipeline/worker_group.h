// The CPU work of a build spread over a fixed number of threads that live
// only for the call. What a worker throws (a broken precondition) is rethrown
// to the caller once every thread has stopped, so the job fails as a whole.
#pragma once

#include <cstddef>
#include <functional>

namespace orbanite::ops {

// threads 0: the machine's core count; never more than `limit` when given.
unsigned worker_count(unsigned threads, std::size_t limit = 0);

// Runs `worker` once on each of `threads` threads, the caller's among them
// (threads as resolved by worker_count; 1 runs on the caller alone).
void run_workers(unsigned threads, const std::function<void()>& worker);

// body(i) for every i below count, each thread taking the next index from a
// shared counter. Which thread runs an index never changes what it computes.
void parallel_for_index(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& body);

}  // namespace orbanite::ops
