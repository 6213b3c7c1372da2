// The project's parallel loop (chain parsing and trial opens, key batches,
// transaction builds): threads that live only for the call take the next
// index from a shared counter. What a body throws is rethrown to the caller
// once every thread has stopped.
#pragma once

#include <cstddef>
#include <functional>

namespace orbanite {

// Runs body(i) for every i below count. threads 0: the machine's core count;
// 1: on the calling thread alone. Each thread takes `grain` indices at a time.
void parallel_for(std::size_t count, const std::function<void(std::size_t)>& body, unsigned threads = 0,
                  std::size_t grain = 1);

}  // namespace orbanite
