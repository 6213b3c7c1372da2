// How the interface starts work off the main thread. The state layer sees
// only this interface, so the tests drive it with a recording fake and the
// program with the task runtime (app/tasks/).
#pragma once

#include <atomic>
#include <memory>
#include <set>
#include <string>

#include "primitives/common/bytes.h"
#include "primitives/records/wallet_records.h"
#include "wallet/runtime/gui_context.h"
#include "wallet/ui/ui_channel.h"

namespace orbanite::app {

// Raised when a refresh task has ended, however it ended (its message sent,
// another message sent instead, or nothing at all). The frame update then
// knows that no result of that task is still on its way.
class TaskEnd {
 public:
  void mark() { ended_.store(true, std::memory_order_release); }
  bool ended() const { return ended_.load(std::memory_order_acquire); }

 private:
  std::atomic<bool> ended_{false};
};
using TaskEndHandle = std::shared_ptr<TaskEnd>;

class TaskLauncher {
 public:
  virtual ~TaskLauncher() = default;

  // Each returns false when the task could not be started (then it never
  // runs, and `end` is not marked). A started refresh marks `end` when it ends.
  virtual bool refresh_wallet(WalletKeys keys, double btc_balance, UiSender sender, GuiContext gui,
                              TaskEndHandle end) = 0;
  virtual bool build_history(WalletKeys keys, UiSender sender, GuiContext gui, TaskEndHandle end) = 0;
  virtual bool scan_messages(WalletKeys keys, UiSender sender, GuiContext gui, TaskEndHandle end) = 0;
  virtual bool swap_watchtower(std::string btc_address, std::string orba_address, SwapSecrets secrets,
                               std::set<std::string> completed_swaps, UiSender sender, GuiContext gui,
                               TaskEndHandle end) = 0;

  virtual bool unlock(SecretString password, UiSender sender) = 0;
  virtual bool create_vault(SecretString password, UiSender sender) = 0;
  virtual bool restore_vault(SecretString phrase, SecretString password, UiSender sender) = 0;
  virtual bool reveal_seed(SecretString password, UiSender sender) = 0;
};

}  // namespace orbanite::app
