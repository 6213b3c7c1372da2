// Key generation is the cost of the index search and of filling a ring, and
// the key pairs are independent: split them over threads that live only for
// the call.
#include <limits>

#include "primitives/common/parallel_for.h"
#include "primitives/precondition.h"
#include "primitives/wots/wots.h"

namespace orbanite {
namespace {

template <typename MakeOne>
std::vector<WotsKeypair> generate_spread(std::size_t count, unsigned threads, MakeOne make_one) {
  std::vector<WotsKeypair> pairs(count);
  if (count == 0) return pairs;
  // Each thread takes the next index from a shared counter, so an uneven
  // machine load does not leave one thread with a tail of its own. A broken
  // precondition in a worker ends the caller's task, not the process.
  parallel_for(count, [&](std::size_t i) { pairs[i] = make_one(i); }, threads);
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
