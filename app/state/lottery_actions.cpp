/*
 * Works out a ticket's figures and checks its purchase before a task is started. The amount that
 * is checked against the balance is the same one handed to the task, so the price is read once per
 * click. The keys are tested first, because the request built at the end dereferences the result
 * of spending_wallet.
 */
#include "app/state/lottery_actions.h"

#include <memory>

#include "app/state/jobs.h"
#include "app/state/spending_wallet.h"
#include "app/texts/lottery_texts.h"
#include "operations/lottery/lottery.h"

namespace orbanite::app {

std::uint64_t blocks_to_next_draw(std::uint64_t chain_height) {
  // At height 127 the remainder is 7, so 3 blocks are left. The result stays within 1 to 10 and is
  // never 0.
  return ops::kDrawStep - chain_height % ops::kDrawStep;
}

std::optional<Amount> lottery_ticket_price(const WalletApp& app) { return ops::ticket_price(app.coin_price_usd); }

std::string ticket_price_text(Amount price) {
  return format_amount_fixed(price, CoinUnit::kFlames, 9) + std::string(texts::kOrbaSuffix);
}

void submit_lottery_ticket(WalletApp& app, const GuiContext& gui) {
  if (!app.session.wallet_keys) {
    app.status_line = texts::kLotteryLocked;
    return;
  }
  // The button waits for the running purchase's result.
  if (app.jobs.busy(JobSlot::kLotteryTicket)) return;
  const std::optional<Amount> price = lottery_ticket_price(app);
  if (!price) {
    app.status_line = texts::kLotteryNoPrice;
    return;
  }
  const double price_orba = amount_to_coins(*price, CoinUnit::kFlames);
  // Both sides are in coins here, and a balance equal to the price passes.
  if (price_orba > app.session.l1_balance) {
    app.status_line = std::string(texts::kLotteryShortBefore) + format_decimal_fixed(price_orba, 3) +
                      std::string(texts::kLotteryShortAfter);
    return;
  }
  start_operation(app, JobSlot::kLotteryTicket, gui, texts::kLotteryBuying,
                  [request = ops::TicketRequest{*price, *spending_wallet(app)}]() mutable {
                    return ops::buy_ticket_task(std::move(request));
                  });
}

}  // namespace orbanite::app
