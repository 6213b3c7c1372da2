#include "app/state/jobs.h"

namespace orbanite::app {

bool start_job(WalletApp& app, JobSlot slot, Job job) {
  if (!job || !app.tasks || app.jobs.busy(slot)) return false;
  auto end = std::make_shared<TaskEnd>();
  if (!app.tasks->start(slot, std::move(job), end)) return false;
  app.jobs.start(slot, std::move(end));
  return true;
}

EndedJobs ended_jobs(const WalletApp& app) {
  EndedJobs ended;
  for (std::size_t i = 0; i < kJobSlotCount; ++i) {
    const TaskEndHandle& running = app.jobs.running[i];
    if (running && running->ended()) ended.ended[i] = running;
  }
  return ended;
}

namespace {

// The refreshes keep a flag of their own that their result message clears.
bool* refresh_flag(WalletApp& app, JobSlot slot) {
  switch (slot) {
    case JobSlot::kWalletRefresh:
      return &app.sync_busy;
    case JobSlot::kHistory:
      return &app.history_busy;
    case JobSlot::kInbox:
      return &app.inbox_busy;
    case JobSlot::kDex:
      return &app.dex_busy;
    default:
      return nullptr;
  }
}

}  // namespace

void release_ended_jobs(WalletApp& app, const EndedJobs& ended) {
  for (std::size_t i = 0; i < kJobSlotCount; ++i) {
    const TaskEndHandle& end = ended.ended[i];
    // A newer job may have taken the slot meanwhile: only its own end frees it.
    if (!end || app.jobs.running[i] != end) continue;
    app.jobs.running[i].reset();
    if (bool* flag = refresh_flag(app, static_cast<JobSlot>(i))) *flag = false;
  }
}

}  // namespace orbanite::app
