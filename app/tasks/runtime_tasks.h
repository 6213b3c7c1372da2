// The task launcher of the program: every job on the task runtime.
#pragma once

#include "app/state/task_launcher.h"
#include "wallet/runtime/task_runtime.h"

namespace orbanite::app {

class RuntimeTaskLauncher final : public TaskLauncher {
 public:
  explicit RuntimeTaskLauncher(TaskRuntime& runtime) : runtime_(runtime) {}

  bool start(JobSlot slot, Job job, TaskEndHandle end) override;

 private:
  TaskRuntime& runtime_;
};

}  // namespace orbanite::app
