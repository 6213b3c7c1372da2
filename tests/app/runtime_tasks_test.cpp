#include "app/tasks/runtime_tasks.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "primitives/precondition.h"

namespace orbanite::app {
namespace {

using namespace std::chrono_literals;

// However a job ends, its end is signalled, so its busy flag can
// never stay set for ever.
TEST(RuntimeLauncher, SignalsTheEndHoweverTheTaskEnds) {
  struct Case {
    const char* name;
    std::function<void()> body;
  };
  const Case cases[] = {
      {"returns without a message", [] {}},
      {"throws", [] { throw std::runtime_error("réseau"); }},
      {"breaks a precondition", [] { require(false, "index hors de l'anneau"); }},
  };
  TaskRuntime runtime(2);
  // A task of its own, and the blocking pool.
  for (JobSlot slot : {JobSlot::kWalletRefresh, JobSlot::kQrScan}) {
    for (const auto& c : cases) {
      auto end = std::make_shared<TaskEnd>();
      RuntimeTaskLauncher launcher(runtime);
      ASSERT_TRUE(launcher.start(slot, c.body, end)) << c.name;
      for (int i = 0; i < 1000 && !end->ended(); ++i) std::this_thread::sleep_for(10ms);
      EXPECT_TRUE(end->ended()) << c.name << " on slot " << static_cast<int>(slot);
    }
  }
}

TEST(RuntimeLauncher, ARefusedTaskIsReported) {
  TaskRuntime runtime(1);
  runtime.shutdown();
  auto end = std::make_shared<TaskEnd>();
  RuntimeTaskLauncher launcher(runtime);
  EXPECT_FALSE(launcher.start(JobSlot::kWalletRefresh, [] {}, end));
  EXPECT_FALSE(end->ended());
}

}  // namespace
}  // namespace orbanite::app
