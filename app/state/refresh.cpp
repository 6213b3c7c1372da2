/*
 * Starts the background jobs that refresh the wallet, history, inbox and swaps, on request or from
 * the periodic step. Each starter checks its busy flag and the open keys, then hands the job its
 * own clone of the keys together with the channel sender. The flags live in the app and are set
 * here only once a job has started.
 */
#include "app/state/refresh.h"

#include "app/state/jobs.h"
#include "app/tasks/refresh_jobs.h"
#include "primitives/common/bytes.h"
#include "primitives/records/wallet_records.h"
#include "wallet/files/atomic_file.h"
#include "wallet/files/wallet_paths.h"

namespace orbanite::app {
namespace {

// Starts one refresh under its flag: the flag is set only when the job
// really started.
void start_refresh(WalletApp& app, bool& busy, JobSlot slot, Job job) {
  if (start_job(app, slot, std::move(job))) busy = true;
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
  // Wiped before the result is checked, so text that fails to parse is cleared too.
  secure_wipe(text.data(), text.size());
  if (!secrets) return;
  // An entry from the file replaces one in memory with the same hash; the other entries stay.
  for (auto& [hash, secret] : secrets.value()) app.session.swap_secrets[hash] = std::move(secret);
}

}  // namespace

void refresh_wallet(WalletApp& app, const GuiContext& gui) {
  const WalletSession& session = app.session;
  if (app.sync_busy || !session.wallet_keys) return;
  const PreviousBalances previous{session.l1_balance, session.l2_balance, session.btc_balance, app.btc_price_usd};
  start_refresh(app, app.sync_busy, JobSlot::kWalletRefresh,
                wallet_refresh_job(session.wallet_keys->clone(), previous, app.ui_sender, gui));
}

void refresh_history(WalletApp& app, const GuiContext& gui) {
  if (app.history_busy || !app.session.wallet_keys) return;
  start_refresh(app, app.history_busy, JobSlot::kHistory,
                history_job(app.session.wallet_keys->clone(), app.ui_sender, gui));
}

void refresh_inbox(WalletApp& app, const GuiContext& gui) {
  if (app.inbox_busy || !app.session.wallet_keys) return;
  start_refresh(app, app.inbox_busy, JobSlot::kInbox, inbox_job(app.session.wallet_keys->clone(), app.ui_sender, gui));
}

void refresh_dex(WalletApp& app, const GuiContext& gui) {
  if (app.dex_busy) return;
  // Stays after the busy check and before the secrets are cloned for the job, so the pass sees
  // what the file added.
  merge_swap_secrets_file(app);
  const WalletSession& session = app.session;
  if (!session.wallet_keys) return;
  start_refresh(app, app.dex_busy, JobSlot::kDex,
                watchtower_job(session.wallet_keys->clone(), clone_swap_secrets(session.swap_secrets),
                               session.completed_swaps, app.ui_sender, gui));
}

bool refresh_period_elapsed(const std::optional<MonotonicClock::time_point>& last, MonotonicClock::time_point now) {
  if (!last) return true;
  // Fractions of a second are cut off: 14.9 s counts as 14 and is too early, 15 s is enough.
  return std::chrono::duration_cast<std::chrono::seconds>(now - *last).count() > 14;
}

void periodic_refresh(WalletApp& app, const GuiContext& gui, MonotonicClock::time_point now) {
  if (!refresh_period_elapsed(app.last_refresh, now)) return;
  // Noted before the starts, so a step that starts nothing still waits out a full period.
  app.last_refresh = now;
  if (app.screen == Screen::Dex) refresh_dex(app, gui);
  if (app.session.wallet_keys && !app.sync_busy) refresh_wallet(app, gui);
}

}  // namespace orbanite::app
