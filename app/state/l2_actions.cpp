/*
 * Checks the L2 status, stake, unstake and bridge forms and starts one background job for an
 * accepted press. Each submit function returns at once while its slot is busy, then stops at the
 * first failed check with a text on the status line. The three spending operations take the wallet
 * only after their checks and move it into a request that the job owns. Results come back through
 * app.ui_sender, and the slot is freed when the frame takes in the job's end.
 */
#include "app/state/l2_actions.h"

#include "app/state/spending_wallet.h"

#include <memory>
#include <optional>
#include <string_view>

#include "app/qr/payment_uri.h"
#include "app/state/jobs.h"
#include "app/texts/l2_texts.h"
#include "operations/l2/bridge.h"
#include "operations/l2/stake.h"
#include "operations/l2/withdrawal.h"
#include "primitives/common/amount.h"
#include "wallet/files/active_wallet.h"

namespace orbanite::app {
namespace {

// The checks of the stake and bridge forms, in their order: an amount typed
// and the keys open, every field filled, an amount above 0. At the first
// refusal the status line gets its text and nothing is given.
std::optional<Amount> checked_form_amount(WalletApp& app, std::string_view typed_text, bool fields_filled) {
  // An amount returned from here also means the keys are open, which lets the callers go on to
  // take the spending wallet without a key check of their own.
  const std::optional<double> typed = parse_typed_amount(typed_text);
  if (!app.session.wallet_keys || !typed) {
    app.status_line = texts::kAmountInvalidOrLocked;
    return std::nullopt;
  }
  // Comes after the amount check, so a form with both the amount and another field empty reports
  // the amount first.
  if (!fields_filled) {
    app.status_line = texts::kAllFieldsRequired;
    return std::nullopt;
  }
  auto amount = flames_above_zero(*typed, texts::kAmountNotPositive);
  if (!amount) {
    app.status_line = amount.error();
    return std::nullopt;
  }
  return *amount;
}

// Runs `task` (giving an ops::Outcome) on `slot` with the request moved in.
template <typename Request, typename Task>
void start_spend_job(WalletApp& app, JobSlot slot, const GuiContext& gui, std::string_view progress,
                     Request request, Task task) {
  // `mutable` lets the request be moved out of the closure, so the closure can run only once. The
  // progress text appears only if the job started; otherwise the status line stays as it was.
  start_operation(app, slot, gui, progress,
                  [request = std::move(request), task]() mutable { return task(std::move(request)); });
}

}  // namespace

std::optional<std::string> usd_estimate(std::string_view typed_amount, double coin_price_usd) {
  const std::optional<double> amount = parse_typed_amount(typed_amount);
  // The negated test also refuses a NaN price. The estimate is worked out in doubles and serves
  // display only: 250 typed at a price of 0.04 shows 10.00.
  if (!amount || !(coin_price_usd > 0)) return std::nullopt;
  std::string text(texts::kUsdEstimateHead);
  text += format_decimal_fixed(coin_price_usd * *amount, 2);
  text += texts::kUsdEstimateTail;
  return text;
}

void submit_l2_status(WalletApp& app, const GuiContext& gui) {
  // Tested before the form, so a press during a running check leaves the status line alone.
  // start_job tests the slot again.
  if (app.jobs.busy(JobSlot::kL2Status)) return;
  WalletSession& session = app.session;
  if (session.l2_chain_name.empty()) {
    app.status_line = texts::kL2NameMissing;
    return;
  }
  // Uses start_job directly because the task's result is sent as it is, not converted from an
  // ops::Outcome. The name is copied into the job, so editing the field meanwhile does not change
  // what is asked. No keys are needed.
  const bool started = start_job(app, JobSlot::kL2Status,
                                 [name = session.l2_chain_name, sender = app.ui_sender, gui] {
                                   (void)sender.send(ops::l2_status_task(name));
                                   gui.request_repaint();
                                 });
  if (started) app.status_line = texts::kVrfChecking;
}

void submit_stake(WalletApp& app, const GuiContext& gui) {
  if (app.jobs.busy(JobSlot::kStake)) return;
  WalletSession& session = app.session;
  const auto amount = checked_form_amount(app, session.stake_amount,
                                          !session.l2_chain_name.empty() && !session.sequencer_key_input.empty());
  if (!amount) return;
  // The bound itself is refused too: a bond must be at least one flame above it. This runs before
  // the wallet is taken, so a refused bond starts nothing.
  if (*amount <= ops::kLargestUnwithdrawableBond) {
    app.status_line = texts::kBondTooSmall;
    return;
  }
  auto wallet = spending_wallet(app);
  start_spend_job(app, JobSlot::kStake, gui, texts::kStaking,
                  ops::StakeRequest{session.l2_chain_name, session.sequencer_key_input, *amount,
                                    std::move(*wallet)},
                  [](ops::StakeRequest request) { return ops::stake_task(std::move(request)); });
}

void submit_unstake(WalletApp& app, const GuiContext& gui) {
  if (app.jobs.busy(JobSlot::kUnstake)) return;
  WalletSession& session = app.session;
  // There is no amount to check here, so the shared form check is not used, and locked keys get a
  // text of their own before the chain name is looked at.
  if (!session.wallet_keys) {
    app.status_line = texts::kUnstakeLocked;
    return;
  }
  if (session.l2_chain_name.empty()) {
    app.status_line = texts::kUnstakeNameMissing;
    return;
  }
  auto wallet = spending_wallet(app);
  start_spend_job(app, JobSlot::kUnstake, gui, texts::kUnstaking,
                  ops::UnstakeRequest{session.l2_chain_name, std::move(*wallet)},
                  [](ops::UnstakeRequest request) { return ops::unstake_task(std::move(request)); });
}

void submit_bridge(WalletApp& app, const GuiContext& gui) {
  if (app.jobs.busy(JobSlot::kBridge)) return;
  WalletSession& session = app.session;
  const auto amount = checked_form_amount(app, session.bridge_amount,
                                          !session.bridge_network.empty() && !session.bridge_recipient.empty());
  if (!amount) return;
  auto wallet = spending_wallet(app);
  // The braces fill the request by position, so the order here must follow the declaration of
  // BridgeRequest. The wallet is moved in, leaving the job as its only holder.
  start_spend_job(app, JobSlot::kBridge, gui, texts::kBridging,
                  ops::BridgeRequest{session.bridge_network, session.bridge_recipient, *amount,
                                     std::move(*wallet)},
                  [](ops::BridgeRequest request) { return ops::bridge_task(std::move(request)); });
}

}  // namespace orbanite::app
