// What work leaves on its stack is gone once run_on_wiped_stack returns; on
// an ordinary stack it stays as long as the thread.
#include "wallet/runtime/wiped_stack.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

#include "tests/support/memory_scan.h"

namespace orbanite {
namespace {

// A marker made at run time from its masked form, so only the work's own
// stack ever holds it.
constexpr std::array<std::uint8_t, 24> kMaskedMarker = {0x1c, 0x3f, 0x23, 0x38, 0x3d, 0x36, 0x2b, 0x6a,
                                                        0x0d, 0x33, 0x2a, 0x3f, 0x3e, 0x09, 0x2e, 0x3b,
                                                        0x39, 0x31, 0x6b, 0x68, 0x69, 0x6e, 0x6f, 0x6c};

// Writes the marker into a stack buffer, as library code with a local
// scratch buffer does, and returns without clearing it.
[[gnu::noinline]] int leave_marker_on_stack() {
  volatile std::uint8_t scratch[256];
  for (std::size_t i = 0; i < kMaskedMarker.size(); ++i)
    scratch[64 + i] = static_cast<std::uint8_t>(kMaskedMarker[i] ^ testing::kMask);
  return scratch[64];
}

// The same, far below the caller's frame, where what the thread does next
// does not reach and overwrite it.
[[gnu::noinline]] int leave_marker_deep_on_stack() {
  volatile std::uint8_t pad[std::size_t{64} << 10];
  pad[0] = 1;
  return leave_marker_on_stack() + pad[0];
}

std::vector<testing::MaskedNeedle> marker() {
  return {testing::MaskedNeedle{"marker", {kMaskedMarker.begin(), kMaskedMarker.end()}}};
}

// A worker that finished its secret work and lives on (a pool thread, a
// task going on with other work) keeps what the work left below its stack
// pointer; work run on the wiped stack leaves nothing, though its caller
// lives on the same way.
TEST(WipedStack, WhatWorkLeftOnItsStackIsGoneOnceItReturns) {
  for (const bool wiped : {true, false}) {
    std::promise<void> done;
    std::promise<void> release;
    std::thread worker([&] {
      if (wiped) {
        run_on_wiped_stack([] { return leave_marker_deep_on_stack(); });
      } else {
        leave_marker_deep_on_stack();
      }
      done.set_value();
      release.get_future().wait();
    });
    done.get_future().wait();
    const auto found = testing::find_in_memory(marker());
    release.set_value();
    worker.join();
    if (wiped) {
      EXPECT_TRUE(found.empty()) << found.front();
    } else {
      EXPECT_FALSE(found.empty()) << "the ordinary stack kept nothing: the check sees nothing";
    }
  }
}

TEST(WipedStack, GivesTheValueAndPassesOnWhatWasThrown) {
  EXPECT_EQ(run_on_wiped_stack([] { return std::string(100, 'v'); }), std::string(100, 'v'));
  int ran = 0;
  run_on_wiped_stack([&ran] { ++ran; });
  EXPECT_EQ(ran, 1);
  EXPECT_THROW(run_on_wiped_stack([]() -> int { throw std::runtime_error("échec"); }), std::runtime_error);
}

}  // namespace
}  // namespace orbanite
