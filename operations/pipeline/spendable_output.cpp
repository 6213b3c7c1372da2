/*
 * Gathers the selected coins with their blindings and running sum, and overwrites the blindings on
 * destruction.
 */
#include "operations/pipeline/spendable_output.h"

#include "operations/pipeline/pipeline_texts.h"
#include "primitives/common/bytes.h"

namespace orbanite::ops {

CoinSelection::~CoinSelection() {
  for (lattice::LweVector& words : blindings_) secure_wipe(words.data(), words.size() * sizeof(std::uint64_t));
}

Result<void> CoinSelection::add(SpendableOutput coin, lattice::LweVector blinding) {
  // The sum is checked before either list changes, so a refused coin leaves both at equal length.
  const std::optional<Amount> sum = sum_.checked_add(coin.amount);
  if (!sum) return fail(std::string(texts::kSelectionOverflow));
  sum_ = *sum;
  coins_.push_back(std::move(coin));
  blindings_.push_back(std::move(blinding));
  return {};
}

}  // namespace orbanite::ops
