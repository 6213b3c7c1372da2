/*
 * Prices a lottery ticket, works out its draw and buys it as a single spend. ticket_price turns a
 * dollar price into flames for the caller, who passes the amount back in the TicketRequest.
 * buy_lottery_ticket then reserves coins, asks the node for its height and signs, in that order.
 * buy_ticket_task turns the result into the text to show.
 */
#include "operations/lottery/lottery.h"

#include <cmath>
#include <limits>
#include <string>

#include "operations/common/node_endpoints.h"
#include "operations/lottery/lottery_texts.h"
#include "operations/pipeline/marker_address.h"
#include "operations/pipeline/pipeline_texts.h"
#include "operations/pipeline/signed_spend.h"
#include "operations/pipeline/spend_amounts.h"
#include "primitives/json/reader.h"

namespace orbanite::ops {
namespace {

std::string ticket_shortfall_text(Amount target) {
  std::string text(texts::kTicketShortfallHead);
  text += format_amount_fixed(target, CoinUnit::kFlames, 9);
  text += texts::kTicketShortfallTail;
  return text;
}

// The draw from the node's /info answer, read when the ticket is built.
Result<std::uint64_t> draw_from_node() {
  auto answer = call_node(node_endpoints::info());
  if (!answer) return fail(answer.error());
  auto info = json::parse(*answer);
  if (!info) return fail(std::string(texts::kInfoUnreadable));
  const json::Value* blocks = info->find("blocks");
  const std::optional<std::uint64_t> height = blocks ? blocks->get_u64() : std::nullopt;
  const std::optional<std::uint64_t> draw = next_draw_height(height.value_or(0));
  if (!draw) return fail(std::string(texts::kNoDrawLeft));
  return *draw;
}

}  // namespace

std::optional<std::uint64_t> next_draw_height(std::uint64_t blocks) {
  const std::uint64_t floor = blocks / kDrawStep * kDrawStep;
  // Tested before adding, because unsigned overflow would wrap to a low height. A floor of
  // 18446744073709551600 still gives a draw, but 18446744073709551610 gives none.
  if (floor > std::numeric_limits<std::uint64_t>::max() - kDrawStep) return std::nullopt;
  return floor + kDrawStep;
}

std::optional<Amount> ticket_price(double coin_price_usd) {
  // Infinity and NaN are turned away here, before the division and the conversion to an integer.
  if (!std::isfinite(coin_price_usd) || !(coin_price_usd > kLowestKnownCoinPrice)) return std::nullopt;
  // One ORBA is 1e9 flames: at 0.05 USD per ORBA, 0.10 / 0.05 * 1e9 gives 2,000,000,000 flames, or
  // 2 ORBA.
  const std::uint64_t flames = saturating_u64(kTicketPriceUsd / coin_price_usd * 1e9);
  // Reached when a coin costs more than 100,000,000 USD: at 200,000,000 the ticket comes to half a
  // flame, which drops to 0.
  if (flames == 0) return std::nullopt;
  return Amount::from_units(flames);
}

SpendResult buy_lottery_ticket(const SpendingWallet& wallet, Amount price) {
  if (price.is_zero()) return spend_failure(std::string(texts::kNothingToSend));
  auto target = spend_target(price, kLotteryFee);
  if (!target) return spend_failure(target.error());

  auto start = start_spend(wallet, ScanFilter::kUnfiltered, *target, ticket_shortfall_text);
  if (!start) return spend_failure(start.error());
  // The draw is read as late as possible but still before signing, so an unreachable node or an
  // unreadable answer costs no key.
  auto draw = draw_from_node();
  if (!draw) return spend_failure(draw.error());
  return sign_and_post(*start, wallet, kLotteryFee,
                       [&](TransferBuildRequest& build, SpendStart&, const BurnedKey&, std::uint32_t&) -> Result<void> {
                         build.amount = price;
                         build.kind = TransactionType(
                             HTLCLottery{.target_block = *draw, .player_pubkey = wallet.orba_address});
                         build.lead = ClearMarkerLead{std::string(kLotteryReserveMarker.text)};
                         return {};
                       });
}

Outcome buy_ticket_task(TicketRequest request) {
  SpendResult result = buy_lottery_ticket(request.wallet, request.price);
  if (!result.ok()) return Outcome::failure(std::move(*result.failure), result.next_wots_index);
  std::string text(texts::kTicketBoughtBefore);
  // Reading the index without a test relies on buy_lottery_ticket setting it on every success.
  text += std::to_string(*result.next_wots_index);
  text += texts::kTicketBoughtAfter;
  return Outcome::success(std::move(text), result.next_wots_index);
}

}  // namespace orbanite::ops
