/*
 * Turns typed text into an exact amount, adds the fee, and checks the result against the coins'
 * sum and the output limit. Each check returns its failure as text for the user, so callers can
 * pass it on unchanged.
 */
#include "operations/pipeline/spend_amounts.h"

#include "operations/pipeline/pipeline_texts.h"

namespace orbanite::ops {
namespace {

// A failed parse passes through with its own text, so the amount is read only when there is one.
Result<Amount> refuse_zero(Result<Amount> amount) {
  if (amount.ok() && amount->is_zero()) return fail(std::string(texts::kNothingToSend));
  return amount;
}

}  // namespace

Result<Amount> amount_to_send(std::string_view typed_orba) {
  return refuse_zero(parse_amount(typed_orba, CoinUnit::kFlames));
}

Result<Amount> spend_target(Amount amount, Amount fee) {
  const std::optional<Amount> target = amount.checked_add(fee);
  if (!target) return fail(std::string(texts::kTargetOverflow));
  return *target;
}

std::string transfer_shortfall_text(Amount target) {
  std::string text(texts::kTransferShortfallHead);
  text += format_decimal_plain(amount_to_coins(target, CoinUnit::kFlames));
  text += texts::kTransferShortfallTail;
  return text;
}

Result<void> check_funds(Amount sum, Amount target, ShortfallText shortfall_text) {
  if (sum < target) return fail(shortfall_text(target));
  return {};
}

std::uint64_t denomination_count(Amount amount) {
  // For 23,000,000,000,405 flames the quotient is 2 and the rest, 3,000,000,000,405, adds 3 + 4 +
  // 5, giving 14.
  std::uint64_t count = amount.units() / kLargestDenomination;
  for (std::uint64_t rest = amount.units() % kLargestDenomination; rest > 0; rest /= 10) count += rest % 10;
  return count;
}

Result<void> check_transfer_outputs(Amount amount, Amount change) {
  const std::uint64_t outputs = denomination_count(amount) + denomination_count(change);
  if (outputs <= kMaxTransactionOutputs) return {};
  std::string text(texts::kTooManyOutputsHead);
  text += std::to_string(outputs);
  text += texts::kTooManyOutputsTail;
  return fail(std::move(text));
}

}  // namespace orbanite::ops
