/*
 * Runs each spawned task on a detached thread of its own, and blocking jobs on a pool of detached
 * workers fed from one queue. All these threads share ownership of State, so its mutex and
 * counters outlive the TaskRuntime object. The mutex guards the queue, the counters and the stop
 * flag, and is released while a task or job runs. Shutdown sets the flag, empties the queue and
 * wakes the workers without joining them.
 */
#include "wallet/runtime/task_runtime.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace orbanite {

std::string cpu_thread_error_text(std::string_view detail) {
  std::string text = "Erreur du thread CPU : ";
  text += detail;
  return text;
}

namespace runtime_detail {

// Call only from inside a catch handler: the bare throw rethrows the exception being handled, and
// with none it would end the process.
std::string describe_current_exception() {
  try {
    throw;
  } catch (const std::future_error& error) {
    // A packaged job destroyed before it ran leaves this code in its future.
    if (error.code() == std::future_errc::broken_promise) return "tâche annulée à l'arrêt";
    return error.what();
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "exception inconnue";
  }
}

struct State {
  mutable std::mutex mutex;
  std::condition_variable job_ready;
  mutable std::condition_variable tasks_done;
  std::deque<std::function<void()>> jobs;
  std::size_t pool_threads = 0;
  std::size_t idle_threads = 0;
  std::size_t max_pool_threads = 0;
  std::size_t running_tasks = 0;
  bool stopping = false;
};

namespace {

void pool_worker(std::shared_ptr<State> state) {
  std::unique_lock lock(state->mutex);
  for (;;) {
    ++state->idle_threads;
    state->job_ready.wait(lock, [&] { return state->stopping || !state->jobs.empty(); });
    --state->idle_threads;
    // Tested before the queue is touched, so a stopping worker takes no further job.
    if (state->stopping) break;
    std::function<void()> job = std::move(state->jobs.front());
    state->jobs.pop_front();
    lock.unlock();
    // A packaged job keeps its own exceptions; this guards bare functions.
    try {
      job();
    } catch (...) {
    }
    // Destroys the captures while the lock is free, since their destructors may run arbitrary
    // code.
    job = nullptr;
    lock.lock();
  }
  --state->pool_threads;
}

// Starts one more pool thread; the caller holds the lock.
bool start_pool_thread(const std::shared_ptr<State>& state) {
  try {
    std::thread(pool_worker, state).detach();
  } catch (const std::system_error&) {
    return false;
  }
  // The new worker first waits for the lock the caller holds, so it is counted here before it can
  // subtract itself.
  ++state->pool_threads;
  return true;
}

}  // namespace
}  // namespace runtime_detail

using runtime_detail::State;

TaskRuntime::TaskRuntime(std::size_t blocking_threads) : state_(std::make_shared<State>()) {
  std::size_t core = blocking_threads;
  if (core == 0) core = std::max<std::size_t>(2, std::thread::hardware_concurrency());
  std::lock_guard lock(state_->mutex);
  // Room to grow for jobs that wait on the user (file dialogs) rather than
  // compute, so they cannot hold back a transaction build.
  state_->max_pool_threads = std::max<std::size_t>(core * 4, 16);
  for (std::size_t i = 0; i < core; ++i) {
    if (!runtime_detail::start_pool_thread(state_)) break;
  }
}

TaskRuntime::~TaskRuntime() { shutdown(); }

bool TaskRuntime::spawn(std::function<void()> task, std::function<void()> on_abnormal_end) {
  if (!task) return false;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->stopping) return false;
    // Counted before the thread exists, so a wait_idle right after spawn cannot miss the task.
    ++state_->running_tasks;
  }
  auto body = [state = state_, task = std::move(task), on_abnormal_end = std::move(on_abnormal_end)]() mutable {
    bool failed = false;
    try {
      task();
    } catch (...) {
      failed = true;
    }
    // Release what the task captured (senders, key copies) before it counts
    // as ended.
    task = nullptr;
    // Runs before the count drops, so wait_idle also covers this callback.
    if (failed && on_abnormal_end) {
      try {
        on_abnormal_end();
      } catch (...) {
      }
    }
    on_abnormal_end = nullptr;
    {
      std::lock_guard lock(state->mutex);
      --state->running_tasks;
    }
    state->tasks_done.notify_all();
  };
  try {
    std::thread(std::move(body)).detach();
  } catch (const std::system_error&) {
    {
      std::lock_guard lock(state_->mutex);
      --state_->running_tasks;
    }
    state_->tasks_done.notify_all();
    return false;
  }
  return true;
}

void TaskRuntime::submit_blocking(std::function<void()> job) {
  std::unique_lock lock(state_->mutex);
  if (state_->stopping) {
    lock.unlock();
    return;  // dropping the job breaks its promise: the handle fails
  }
  state_->jobs.push_back(std::move(job));
  // A woken worker counts as idle until it regains the lock, so idle threads are compared with the
  // queue length: with 2 idle and a third job queued, 2 < 3 starts another thread.
  if (state_->idle_threads < state_->jobs.size() && state_->pool_threads < state_->max_pool_threads) {
    runtime_detail::start_pool_thread(state_);
  }
  lock.unlock();
  state_->job_ready.notify_one();
}

bool TaskRuntime::wait_idle(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(state_->mutex);
  return state_->tasks_done.wait_for(lock, timeout, [&] { return state_->running_tasks == 0; });
}

std::size_t TaskRuntime::running_tasks() const {
  std::lock_guard lock(state_->mutex);
  return state_->running_tasks;
}

void TaskRuntime::shutdown() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
    dropped.swap(state_->jobs);
  }
  state_->job_ready.notify_all();
  // `dropped` ends here, outside the lock: each job's handle fails.
}

}  // namespace orbanite
