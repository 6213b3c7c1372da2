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

// The refresh tasks come with the chain scan and the swap operations; until
// then a refresh ends at once without a result, and its slot is freed.
Job wallet_refresh_job(WalletKeys keys, HeldBalances, UiSender, GuiContext) {
  return [keys = share(std::move(keys))] {};
}

Job history_job(WalletKeys keys, UiSender, GuiContext) {
  return [keys = share(std::move(keys))] {};
}

Job inbox_job(WalletKeys keys, UiSender, GuiContext) {
  return [keys = share(std::move(keys))] {};
}

Job watchtower_job(std::string, std::string, SwapSecrets secrets, std::set<std::string>, UiSender, GuiContext) {
  return [secrets = share(std::move(secrets))] {};
}

}  // namespace orbanite::app
