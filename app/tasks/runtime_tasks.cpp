#include "app/tasks/runtime_tasks.h"

#include <utility>

namespace orbanite::app {

// Each job gets a task of its own; its end is signalled after the job
// returns, and also when it throws.
bool RuntimeTaskLauncher::start(JobSlot, Job job, TaskEndHandle end) {
  return runtime_.spawn(
      [end, job = std::move(job)] {
        job();
        end->mark();
      },
      [end] { end->mark(); });
}

}  // namespace orbanite::app
