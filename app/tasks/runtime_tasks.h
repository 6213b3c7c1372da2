// The task launcher of the program: every task on the task runtime.
#pragma once

#include <functional>

#include "app/state/task_launcher.h"
#include "wallet/runtime/task_runtime.h"

namespace orbanite::app {

// Starts a refresh task whose end is always signalled: after `body`
// returns, and also when it throws. False when the runtime refused it.
bool spawn_refresh(TaskRuntime& runtime, TaskEndHandle end, std::function<void()> body);

class RuntimeTaskLauncher final : public TaskLauncher {
 public:
  explicit RuntimeTaskLauncher(TaskRuntime& runtime) : runtime_(runtime) {}

  bool refresh_wallet(WalletKeys keys, double btc_balance, UiSender sender, GuiContext gui,
                      TaskEndHandle end) override;
  bool build_history(WalletKeys keys, UiSender sender, GuiContext gui, TaskEndHandle end) override;
  bool scan_messages(WalletKeys keys, UiSender sender, GuiContext gui, TaskEndHandle end) override;
  bool swap_watchtower(std::string btc_address, std::string orba_address, SwapSecrets secrets,
                       std::set<std::string> completed_swaps, UiSender sender, GuiContext gui,
                       TaskEndHandle end) override;
  bool unlock(SecretString password, UiSender sender) override;
  bool create_vault(SecretString password, UiSender sender) override;
  bool restore_vault(SecretString phrase, SecretString password, UiSender sender) override;
  bool reveal_seed(SecretString password, UiSender sender) override;

 private:
  TaskRuntime& runtime_;
};

}  // namespace orbanite::app
