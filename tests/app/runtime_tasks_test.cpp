#include "app/tasks/runtime_tasks.h"

#include <gtest/gtest.h>

#include <stdexcept>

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
  for (const auto& c : cases) {
    auto end = std::make_shared<TaskEnd>();
    RuntimeTaskLauncher launcher(runtime);
    ASSERT_TRUE(launcher.start(JobSlot::kWalletRefresh, c.body, end)) << c.name;
    ASSERT_TRUE(runtime.wait_idle(10s)) << c.name;
    EXPECT_TRUE(end->ended()) << c.name;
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
