#include "app/state/refresh.h"

#include "primitives/common/bytes.h"
#include "primitives/records/wallet_records.h"
#include "wallet/files/atomic_file.h"
#include "wallet/files/wallet_paths.h"

namespace orbanite::app {
namespace {

// Starts one refresh under its flag: the flag is set only when the task
// really started, and remembers the task's end signal.
template <typename Start>
void start_refresh(bool& busy, TaskEndHandle& task, Start&& start) {
  auto end = std::make_shared<TaskEnd>();
  if (start(end)) {
    busy = true;
    task = std::move(end);
  }
}

void merge_swap_secrets_file(WalletApp& app) {
  auto path = swap_secrets_path();
  if (!path) return;
  // The file reader sizes its buffer once and wipes its own scratch, so no
  // copy of the secrets is left behind in freed memory.
  FileContent read = read_whole_file(path.value(), kMaxSwapFileBytes);
  if (!read) return;
  std::string& text = read.value();
  // Not an object of texts: the whole file is passed over.
  auto secrets = read_swap_secrets(text);
  secure_wipe(text.data(), text.size());
  if (!secrets) return;
  for (auto& [hash, secret] : secrets.value()) {
    std::string& held = app.swap_secrets[hash];
    secure_wipe(held.data(), held.size());
    held = secret;
    secure_wipe(secret.data(), secret.size());
  }
}

void release(bool& busy, TaskEndHandle& current, const TaskEndHandle& ended) {
  if (ended && current == ended) {
    busy = false;
    current.reset();
  }
}

TaskEndHandle if_ended(const TaskEndHandle& task) { return task && task->ended() ? task : nullptr; }

}  // namespace

void refresh_wallet(WalletApp& app, const GuiContext& gui) {
  if (app.sync_busy || !app.wallet_keys || !app.tasks) return;
  start_refresh(app.sync_busy, app.sync_task, [&](TaskEndHandle end) {
    return app.tasks->refresh_wallet(*app.wallet_keys, app.btc_balance, app.ui_sender, gui, std::move(end));
  });
}

void refresh_history(WalletApp& app, const GuiContext& gui) {
  if (app.history_busy || !app.wallet_keys || !app.tasks) return;
  start_refresh(app.history_busy, app.history_task, [&](TaskEndHandle end) {
    return app.tasks->build_history(*app.wallet_keys, app.ui_sender, gui, std::move(end));
  });
}

void refresh_inbox(WalletApp& app, const GuiContext& gui) {
  if (app.inbox_busy || !app.wallet_keys || !app.tasks) return;
  start_refresh(app.inbox_busy, app.inbox_task, [&](TaskEndHandle end) {
    return app.tasks->scan_messages(*app.wallet_keys, app.ui_sender, gui, std::move(end));
  });
}

void refresh_dex(WalletApp& app, const GuiContext& gui) {
  if (app.dex_busy) return;
  merge_swap_secrets_file(app);
  if (!app.wallet_keys || !app.tasks) return;
  start_refresh(app.dex_busy, app.dex_task, [&](TaskEndHandle end) {
    return app.tasks->swap_watchtower(app.wallet_keys->btc_address, app.wallet_keys->orba_address, app.swap_secrets,
                                      app.completed_swaps, app.ui_sender, gui, std::move(end));
  });
}

bool refresh_period_elapsed(const std::optional<MonotonicClock::time_point>& last, MonotonicClock::time_point now) {
  if (!last) return true;
  return std::chrono::duration_cast<std::chrono::seconds>(now - *last).count() > 14;
}

void periodic_refresh(WalletApp& app, const GuiContext& gui, MonotonicClock::time_point now) {
  if (!refresh_period_elapsed(app.last_refresh, now)) return;
  app.last_refresh = now;
  if (app.screen == Screen::Dex) refresh_dex(app, gui);
  if (app.wallet_keys && !app.sync_busy) refresh_wallet(app, gui);
}

EndedRefreshes ended_refreshes(const WalletApp& app) {
  return {if_ended(app.sync_task), if_ended(app.history_task), if_ended(app.dex_task), if_ended(app.inbox_task)};
}

void release_ended_refreshes(WalletApp& app, const EndedRefreshes& ended) {
  release(app.sync_busy, app.sync_task, ended.sync);
  release(app.history_busy, app.history_task, ended.history);
  release(app.dex_busy, app.dex_task, ended.dex);
  release(app.inbox_busy, app.inbox_task, ended.inbox);
}

}  // namespace orbanite::app
