// The amount steps every spending operation shares: the typed amount in
// flames (P1), the target (amount + fee), the running sum of the selected
// coins and the funds check (P5). All arithmetic is checked: a sum that
// would wrap ends the operation with a French text before anything is built.
#pragma once

#include <string>
#include <string_view>

#include "primitives/common/amount.h"
#include "primitives/common/result.h"

namespace orbanite::ops {

// The typed ORBA amount of an operation that sends value, to the nearest
// flame (exact from the typed text; a float through its shortest decimal
// text). Not a number, negative, too large, or 0 flames: refused, since a
// transfer of nothing would still pay the fee.
Result<Amount> amount_to_send(std::string_view typed_orba);
Result<Amount> amount_to_send(double orba);

// amount + fee, or the overflow text.
Result<Amount> spend_target(Amount amount, Amount fee);

// "❌ Fonds insuffisants ! Besoin de {} ORBA.": the target as a float of ORBA
// in its shortest decimal form, without exponent (1.000001, 5).
std::string transfer_shortfall_text(Amount target);

// Continue when sum ≥ target; otherwise the operation's own shortfall text.
using ShortfallText = std::string (*)(Amount target);
Result<void> check_funds(Amount sum, Amount target, ShortfallText shortfall_text = transfer_shortfall_text);

}  // namespace orbanite::ops
