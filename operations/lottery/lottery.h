// The lottery ticket: an L1 transaction of kind HTLCLottery that pays the
// ticket price in clear to LOTTERY_RESERVE and names the draw it plays in,
// through the shared spend steps and the transfer's build with a lead
// output.
#pragma once

#include <cstdint>
#include <optional>

#include "operations/common/outcome.h"
#include "operations/pipeline/send_pipeline.h"
#include "primitives/common/amount.h"

namespace orbanite::ops {

inline constexpr Amount kLotteryFee = Amount::from_units(1000);
inline constexpr std::uint64_t kDrawStep = 10;
// What a ticket costs, in US dollars.
inline constexpr double kTicketPriceUsd = 0.10;
// At or below this coin price (USD per ORBA) no price counts as known.
inline constexpr double kLowestKnownCoinPrice = 1e-7;

// The draw of a ticket bought at chain height `blocks`: the next multiple of
// 10 above it (1234 gives 1240, 1240 gives 1250, 0 gives 10). None when that
// is past the largest 64-bit height.
std::optional<std::uint64_t> next_draw_height(std::uint64_t blocks);

// 0.10 USD worth of ORBA at `coin_price_usd`, in flames, the fraction
// dropped. None while no price is known (not a finite number above 1e-7 USD
// per ORBA), and none when the ticket would cost nothing: a ticket is never
// priced from a guess.
std::optional<Amount> ticket_price(double coin_price_usd);

// Pays `price` (above 0) plus the fee from the wallet's L1 coins. On success
// the result carries the next free WOTS index.
SpendResult buy_lottery_ticket(const SpendingWallet& wallet, Amount price);

// What the lottery screen hands the task: the price it showed, in flames.
struct TicketRequest {
  Amount price;
  SpendingWallet wallet;
};

// "✅ Ticket de loto acheté ! (Nouvel index : {})", or the failure text;
// the next free WOTS index once a key was burned.
Outcome buy_ticket_task(TicketRequest request);

}  // namespace orbanite::ops
