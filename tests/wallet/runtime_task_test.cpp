#include "wallet/runtime/task_runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "primitives/precondition.h"
#include "wallet/files/active_wallet.h"
#include "wallet/status/status_text.h"
#include "wallet/ui/ui_channel.h"

namespace orbanite {
namespace {

using namespace std::chrono_literals;

// Lets a test hold work until it chooses to release it, and count arrivals.
class Gate {
 public:
  void arrive() {
    std::lock_guard lock(mutex_);
    ++arrived_;
    changed_.notify_all();
  }
  // True once `count` have arrived (waits at most 30 s to turn a deadlock
  // into a failure).
  bool wait_for_arrivals(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 30s, [&] { return arrived_ >= count; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  bool wait_open() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 30s, [&] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int arrived_ = 0;
  bool open_ = false;
};

TEST(TaskRuntime, WhateverATaskThrowsEndsOnlyThatTask) {
  TaskRuntime runtime(2);
  std::atomic<int> abnormal_ends{0};
  std::atomic<int> finished{0};
  const auto count_abnormal = [&] { ++abnormal_ends; };

  ASSERT_TRUE(runtime.spawn([] { require(false, "signer outside the ring"); }, count_abnormal));
  ASSERT_TRUE(runtime.spawn([] { throw std::runtime_error("boom"); }, count_abnormal));
  ASSERT_TRUE(runtime.spawn([] { throw 42; }, count_abnormal));
  ASSERT_TRUE(runtime.spawn([] { throw std::runtime_error("no handler"); }));
  ASSERT_TRUE(runtime.spawn([&] { ++finished; }, count_abnormal));

  ASSERT_TRUE(runtime.wait_idle(30s));
  EXPECT_EQ(abnormal_ends, 3);
  EXPECT_EQ(finished, 1);
  // The runtime still runs new work after the failures.
  ASSERT_TRUE(runtime.spawn([&] { ++finished; }));
  ASSERT_TRUE(runtime.wait_idle(30s));
  EXPECT_EQ(finished, 2);
}

// Network tasks each block for seconds: they must all be able to wait at
// once, more of them than there are pool threads or cores.
TEST(TaskRuntime, BlockedTasksDoNotHoldBackOthers) {
  TaskRuntime runtime(1);
  constexpr int kTasks = 40;
  Gate gate;
  for (int i = 0; i < kTasks; ++i) {
    ASSERT_TRUE(runtime.spawn([&] {
      gate.arrive();
      gate.wait_open();
    }));
  }
  EXPECT_TRUE(gate.wait_for_arrivals(kTasks));
  gate.open();
  EXPECT_TRUE(runtime.wait_idle(30s));
}

struct JobCase {
  std::string name;
  std::function<int()> job;
  bool ok;
  std::string failure_line;
};

TEST(TaskRuntime, BlockingJobGivesItsValueOrTheCpuThreadFailure) {
  TaskRuntime runtime(2);
  const std::vector<JobCase> cases = {
      {"value", [] { return 7; }, true, ""},
      {"precondition", [] { require(false, "fewer than 66 secret chains"); return 0; }, false,
       "Erreur du thread CPU : fewer than 66 secret chains"},
      {"exception", []() -> int { throw std::runtime_error("bad alloc"); }, false, "Erreur du thread CPU : bad alloc"},
      {"foreign", []() -> int { throw 3; }, false, "Erreur du thread CPU : exception inconnue"},
  };
  for (const auto& c : cases) {
    auto result = runtime.run_blocking(c.job).wait();
    ASSERT_EQ(result.ok(), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(*result, 7);
    } else {
      EXPECT_EQ(cpu_thread_error_text(result.error()), c.failure_line) << c.name;
    }
  }
  auto nothing = runtime.run_blocking([] {}).wait();
  EXPECT_TRUE(nothing.ok());
}

// A task awaits its job on the pool, as the transfer does with its build.
TEST(TaskRuntime, TaskAwaitsAJobOnThePool) {
  TaskRuntime runtime(1);
  std::promise<std::string> outcome;
  ASSERT_TRUE(runtime.spawn([&] {
    auto built = runtime.run_blocking([] { return std::string("signé"); }).wait();
    outcome.set_value(built.ok() ? *built : built.error());
  }));
  auto future = outcome.get_future();
  ASSERT_EQ(future.wait_for(30s), std::future_status::ready);
  EXPECT_EQ(future.get(), "signé");
}

// Jobs that wait on the user (a file dialog) must not keep CPU work waiting.
TEST(TaskRuntime, BlockingPoolGrowsWhenEveryThreadIsBusy) {
  TaskRuntime runtime(2);
  constexpr int kJobs = 10;
  Gate gate;
  std::vector<BlockingHandle<void>> handles;
  for (int i = 0; i < kJobs; ++i) {
    handles.push_back(runtime.run_blocking([&] {
      gate.arrive();
      gate.wait_open();
    }));
  }
  EXPECT_TRUE(gate.wait_for_arrivals(kJobs));
  gate.open();
  for (auto& handle : handles) EXPECT_TRUE(handle.wait().ok());
}

TEST(TaskRuntime, ShutdownLeavesRunningWorkAliveAndFailsQueuedJobs) {
  Gate gate;
  std::promise<bool> task_done;
  BlockingHandle<int> running;
  BlockingHandle<int> queued;
  std::vector<BlockingHandle<int>> fillers;
  {
    TaskRuntime runtime(1);
    running = runtime.run_blocking([&] {
      gate.arrive();
      gate.wait_open();
      return 1;
    });
    ASSERT_TRUE(gate.wait_for_arrivals(1));
    ASSERT_TRUE(runtime.spawn([&] {
      gate.wait_open();
      task_done.set_value(true);
    }));
    // Fill every thread the pool may grow to, so the next job stays queued.
    for (int i = 0; i < 64; ++i) {
      fillers.push_back(runtime.run_blocking([&] {
        gate.wait_open();
        return 0;
      }));
    }
    queued = runtime.run_blocking([] { return 2; });
    runtime.shutdown();
    EXPECT_FALSE(runtime.spawn([] {}));
    auto late = runtime.run_blocking([] { return 3; }).wait();
    EXPECT_FALSE(late.ok());
  }  // the runtime is gone while its work still runs
  gate.open();
  auto future = task_done.get_future();
  ASSERT_EQ(future.wait_for(30s), std::future_status::ready);
  auto first = running.wait();
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(*first, 1);
  auto second = queued.wait();
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error(), "tâche annulée à l'arrêt");
  for (auto& filler : fillers) (void)filler.wait();  // started ones end, queued ones were dropped
  // The detached pool threads leave right after their last job; give them
  // that moment, so the test process does not exit under their feet.
  std::this_thread::sleep_for(200ms);
}

// Closing the window ends the process while tasks still run: they may keep
// touching the process-wide values and the channel through the exit.
[[noreturn]] void exit_while_tasks_run() {
  auto runtime = std::make_unique<TaskRuntime>(2);
  auto channel = make_ui_channel();
  Gate started;
  for (int i = 0; i < 4; ++i) {
    runtime->spawn([&started, sender = channel.first, i] {
      started.arrive();
      for (;;) {
        set_status_text("⏳ tâche " + std::to_string(i));
        (void)get_active_wallet();
        (void)sender.send(UiMessage::Success{"fin"});
      }
    });
  }
  (void)runtime->run_blocking([] {
    for (;;) set_status_text("calcul");
  });
  started.wait_for_arrivals(4);
  runtime.reset();
  { UiReceiver gone = std::move(channel.second); }
  std::exit(0);
}

TEST(TaskRuntimeDeathTest, ProcessExitsCleanlyWhileTasksStillRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(exit_while_tasks_run(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace orbanite
