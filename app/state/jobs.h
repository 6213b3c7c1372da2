// Starting jobs on their slots, and taking in the ends of finished ones.
#pragma once

#include <memory>
#include <string_view>
#include <utility>

#include "app/state/wallet_app.h"
#include "operations/common/outcome.h"
#include "wallet/runtime/gui_context.h"

namespace orbanite::app {

// Starts `job` on `slot` unless a job already runs there. True when started;
// the slot then stays busy until the job's end is taken in by the frame,
// and a posting slot at least kRepressGuard.
bool start_job(WalletApp& app, JobSlot slot, Job job);

// Starts a ledger operation: `run` (returning ops::Outcome) runs off the main
// thread, and its outcome comes back as one message, after which a repaint
// is asked for. `run` may be move-only (a request holding keys): the job,
// which must be copyable, shares it, and it goes when the job goes.
template <typename Run>
bool start_operation(WalletApp& app, JobSlot slot, const GuiContext& gui, Run run) {
  auto shared = std::make_shared<Run>(std::move(run));
  return start_job(app, slot, [shared, sender = app.ui_sender, gui] {
    (void)sender.send(ops::outcome_message((*shared)()));
    gui.request_repaint();
  });
}

// The same, and `progress` on the status line once the operation started.
template <typename Run>
bool start_operation(WalletApp& app, JobSlot slot, const GuiContext& gui, std::string_view progress, Run run) {
  if (!start_operation(app, slot, gui, std::move(run))) return false;
  app.status_line = progress;
  return true;
}

// The slots whose job had ended before the channel was read. Taken before
// draining: everything such a job sent is then in the channel.
struct EndedJobs {
  std::array<TaskEndHandle, kJobSlotCount> ended{};
};
EndedJobs ended_jobs(const WalletApp& app);
// After draining: frees every slot whose job ended, and clears the busy flag
// of a refresh that ended without its result message (a failure sent
// instead, or nothing), so the next refresh of that kind can start.
void release_ended_jobs(WalletApp& app, const EndedJobs& ended);

}  // namespace orbanite::app
