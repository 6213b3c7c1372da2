#include "app/tasks/refresh_jobs.h"

#include <memory>
#include <utility>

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

// The watchtower comes with the swap operations; until then a DEX refresh
// ends at once without a result, and its slot is freed.
Job watchtower_job(std::string, std::string, SwapSecrets secrets, std::set<std::string>, UiSender, GuiContext) {
  return [secrets = share(std::move(secrets))] {};
}

}  // namespace orbanite::app
