#include "app/tasks/runtime_tasks.h"

#include <memory>
#include <utility>

#include "wallet/files/active_wallet.h"
#include "wallet/tasks/scan_tasks.h"
#include "wallet/vault/vault_tasks.h"

namespace orbanite::app {
namespace {

// std::function needs a copyable callable: secrets travel behind a shared
// pointer, moved out once by the task.
template <typename Value>
std::shared_ptr<Value> share(Value value) {
  return std::make_shared<Value>(std::move(value));
}

}  // namespace

bool spawn_refresh(TaskRuntime& runtime, TaskEndHandle end, std::function<void()> body) {
  return runtime.spawn(
      [end, body = std::move(body)] {
        body();
        end->mark();
      },
      [end] { end->mark(); });
}

// The keys travel behind a shared pointer and are lent to the task, never copied.
bool RuntimeTaskLauncher::refresh_wallet(WalletKeys keys, double btc_balance, UiSender sender, GuiContext gui,
                                         TaskEndHandle end) {
  auto held = share(std::move(keys));
  // The launcher is handed only the BTC balance; the L1 and L2 figures the
  // dashboard shows are to be passed here too, so that an unreachable node
  // keeps them rather than showing 0.
  PreviousBalances previous{0.0, 0.0, btc_balance};
  return spawn_refresh(runtime_, std::move(end), [held, sender, gui, previous] {
    refresh_wallet_task(*held, sender, gui, previous);
  });
}
bool RuntimeTaskLauncher::build_history(WalletKeys keys, UiSender sender, GuiContext gui, TaskEndHandle end) {
  auto held = share(std::move(keys));
  return spawn_refresh(runtime_, std::move(end), [held, sender, gui] { build_history_task(*held, sender, gui); });
}
bool RuntimeTaskLauncher::scan_messages(WalletKeys keys, UiSender sender, GuiContext gui, TaskEndHandle end) {
  auto held = share(std::move(keys));
  return spawn_refresh(runtime_, std::move(end), [held, sender, gui] { scan_messages_task(*held, sender, gui); });
}
bool RuntimeTaskLauncher::swap_watchtower(std::string, std::string, SwapSecrets, std::set<std::string>, UiSender,
                                          GuiContext, TaskEndHandle) {
  return false;
}

bool RuntimeTaskLauncher::unlock(SecretString password, UiSender sender) {
  auto secret = share(std::move(password));
  return runtime_.spawn([wallet = get_active_wallet(), secret, sender] {
    vault::unlock_task(wallet, std::move(*secret), sender);
  });
}

bool RuntimeTaskLauncher::create_vault(SecretString password, UiSender sender) {
  auto secret = share(std::move(password));
  return runtime_.spawn([wallet = get_active_wallet(), secret, sender] {
    vault::create_vault_task(wallet, std::move(*secret), sender);
  });
}

bool RuntimeTaskLauncher::restore_vault(SecretString phrase, SecretString password, UiSender sender) {
  auto words = share(std::move(phrase));
  auto secret = share(std::move(password));
  return runtime_.spawn([wallet = get_active_wallet(), words, secret, sender] {
    vault::restore_vault_task(wallet, std::move(*words), std::move(*secret), sender);
  });
}

bool RuntimeTaskLauncher::reveal_seed(SecretString password, UiSender sender) {
  auto secret = share(std::move(password));
  return runtime_.spawn([wallet = get_active_wallet(), secret, sender] {
    vault::reveal_seed_task(wallet, std::move(*secret), sender);
  });
}

}  // namespace orbanite::app
