// The amount steps every spending operation shares: the typed amount in
// flames (P1), the target (amount + fee), the running sum of the selected
// coins and the funds check (P5). All arithmetic is checked: a sum that
// would wrap ends the operation with a French text before anything is built.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "primitives/common/amount.h"
#include "primitives/common/result.h"

namespace orbanite::ops {

// The typed ORBA amount of an operation that sends value, exact to the
// flame. Not a number, negative, too large, or 0 flames: refused, since a
// transfer of nothing would still pay the fee.
Result<Amount> amount_to_send(std::string_view typed_orba);

// amount + fee, or the overflow text.
Result<Amount> spend_target(Amount amount, Amount fee);

// "❌ Fonds insuffisants ! Besoin de {} ORBA.": the target as a float of ORBA
// in its shortest decimal form, without exponent (1.000001, 5).
std::string transfer_shortfall_text(Amount target);

// Continue when sum ≥ target; otherwise the operation's own shortfall text.
using ShortfallText = std::string (*)(Amount target);
Result<void> check_funds(Amount sum, Amount target, ShortfallText shortfall_text = transfer_shortfall_text);

// The largest denomination: 10^13 flames (10,000 ORBA).
inline constexpr std::uint64_t kLargestDenomination = 10'000'000'000'000ull;

// The most outputs a transaction of this wallet may have. The largest
// transfer the 50,000 ORBA cap allows, with a change below 100,000 ORBA,
// splits into at most 247; a coin claiming near 2^64 flames would split its
// change into about 1.8 million, which no node takes and no memory holds.
inline constexpr std::uint64_t kMaxTransactionOutputs = 1'000;

// How many denominations split_into_denominations makes of `amount`:
// amount div 10^13, plus the decimal digits of the rest.
std::uint64_t denomination_count(Amount amount);

// The outputs of a transfer that pays `amount` and returns `change`, both
// split: refused with its French text past kMaxTransactionOutputs. Run before
// the key is burned.
Result<void> check_transfer_outputs(Amount amount, Amount change);

}  // namespace orbanite::ops
