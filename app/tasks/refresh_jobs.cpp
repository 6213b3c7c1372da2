#include "app/tasks/refresh_jobs.h"

#include <memory>
#include <utility>

#include "operations/dex/watchtower.h"

namespace orbanite::app {
namespace {

// std::function needs a copyable callable: move-only inputs travel behind a
// shared pointer, moved out once by the job.
template <typename Value>
std::shared_ptr<Value> share(Value value) {
  return std::make_shared<Value>(std::move(value));
}

}  // namespace

// The keys travel behind a shared pointer and are lent to the task, never copied.
Job wallet_refresh_job(WalletKeys keys, PreviousBalances previous, UiSender sender, GuiContext gui) {
  return [keys = share(std::move(keys)), previous, sender, gui] { refresh_wallet_task(*keys, sender, gui, previous); };
}

Job history_job(WalletKeys keys, UiSender sender, GuiContext gui) {
  return [keys = share(std::move(keys)), sender, gui] { build_history_task(*keys, sender, gui); };
}

Job inbox_job(WalletKeys keys, UiSender sender, GuiContext gui) {
  return [keys = share(std::move(keys)), sender, gui] { scan_messages_task(*keys, sender, gui); };
}

Job watchtower_job(WalletKeys keys, SwapSecrets secrets, std::set<std::string> completed_swaps, UiSender sender,
                   GuiContext gui) {
  return [keys = share(std::move(keys)), secrets = share(std::move(secrets)),
          completed = share(std::move(completed_swaps)), sender, gui] {
    ops::swap_watchtower_task(*keys, *completed, *secrets, sender, gui);
  };
}

}  // namespace orbanite::app
