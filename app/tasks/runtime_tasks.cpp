#include "app/tasks/runtime_tasks.h"

#include <utility>

namespace orbanite::app {

// Each job gets a task of its own, or a thread of the blocking pool; its end
// is signalled after the job returns, and also when it throws.
bool RuntimeTaskLauncher::start(JobSlot slot, Job job, TaskEndHandle end) {
  if (runs_on_blocking_pool(slot)) {
    (void)runtime_.run_blocking([end, job = std::move(job)] {
      try {
        job();
      } catch (...) {
        // Ends the job as a spawned task ends: quietly, its end still signalled.
      }
      end->mark();
    });
    return true;
  }
  return runtime_.spawn(
      [end, job = std::move(job)] {
        job();
        end->mark();
      },
      [end] { end->mark(); });
}

}  // namespace orbanite::app
