// The runtime that runs work off the main thread.
//
// A spawned task gets a thread of its own: network tasks block on HTTP for up
// to 15 s each, and a fixed set of workers would let a few slow requests hold
// back every other task. CPU work (a transaction build, image decoding,
// hashing, PNG writing) and blocking dialogs go to the blocking pool, whose
// threads start at the machine's core count and grow when every one is busy.
//
// Nothing a task throws crosses its boundary: the task just ends. Shutting the
// runtime down never waits for running work; tasks and jobs keep what they
// need alive and end with the process.
#pragma once

#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "primitives/common/result.h"

namespace orbanite {

// "Erreur du thread CPU : {}": how an operation reports a blocking job that
// did not complete, given the failure text of BlockingHandle::wait.
std::string cpu_thread_error_text(std::string_view detail);

namespace runtime_detail {
struct State;
std::string describe_current_exception();
}  // namespace runtime_detail

// The pending result of a job on the blocking pool.
template <typename T>
class BlockingHandle {
 public:
  BlockingHandle() = default;
  explicit BlockingHandle(std::future<T> future) : future_(std::move(future)) {}

  // Waits for the job: its value, or a failure whose text says why it did not
  // complete (what the job threw, or that the runtime stopped before running
  // it). Call once.
  Result<T> wait() {
    if (!future_.valid()) return fail("tâche sans résultat");
    try {
      if constexpr (std::is_void_v<T>) {
        future_.get();
        return Result<void>();
      } else {
        return Result<T>(future_.get());
      }
    } catch (...) {
      return fail(runtime_detail::describe_current_exception());
    }
  }

  bool valid() const { return future_.valid(); }

 private:
  std::future<T> future_;
};

class TaskRuntime {
 public:
  // `blocking_threads` 0 takes the machine's core count (at least 2).
  explicit TaskRuntime(std::size_t blocking_threads = 0);
  ~TaskRuntime();
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;

  // Starts `task` on a thread of its own and returns at once. Whatever the
  // task throws (a broken precondition included) ends it quietly; then
  // `on_abnormal_end`, when given, runs on the same thread, so a caller can
  // still report or clear a busy flag. False when the runtime is shut down or
  // no thread could be started; the task then does not run.
  bool spawn(std::function<void()> task, std::function<void()> on_abnormal_end = {});

  // Queues `job` on the blocking pool. The handle's wait gives its value, or
  // a failure when it threw.
  template <typename Job>
  auto run_blocking(Job&& job) -> BlockingHandle<std::invoke_result_t<std::decay_t<Job>&>> {
    using Value = std::invoke_result_t<std::decay_t<Job>&>;
    auto packaged = std::make_shared<std::packaged_task<Value()>>(std::forward<Job>(job));
    BlockingHandle<Value> handle(packaged->get_future());
    submit_blocking([packaged] { (*packaged)(); });
    return handle;
  }

  // Waits until no spawned task is running, at most `timeout`. True when idle.
  bool wait_idle(std::chrono::milliseconds timeout) const;
  std::size_t running_tasks() const;

  // Refuses new work and drops the blocking jobs not yet started (their
  // handles then fail). Running tasks and jobs are left to finish on their
  // own threads. Called by the destructor.
  void shutdown();

 private:
  void submit_blocking(std::function<void()> job);

  std::shared_ptr<runtime_detail::State> state_;
};

}  // namespace orbanite
