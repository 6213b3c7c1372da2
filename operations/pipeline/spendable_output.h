// The coins a spending operation selected (P3) and what the build needs of
// each: its capsule text (the first part of its key image), its commitment,
// its amount, its source height and, at the same index, its blinding vector.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "primitives/common/amount.h"
#include "primitives/common/result.h"
#include "primitives/lattice/lattice.h"

namespace orbanite::ops {

struct SpendableOutput {
  std::string kyber_capsule;                 // the output's capsule text, as on the chain
  std::vector<std::uint64_t> commitment;     // its lattice_commitment words, copied
  Amount amount;                             // more than 0 flames
  std::uint64_t source_height = 0;           // the block height for a reward output, else 0
};

// The selection in selection order, each coin beside its blinding vector, and
// their sum, which only grows through add() and so never wraps.
class CoinSelection {
 public:
  CoinSelection() = default;
  CoinSelection(CoinSelection&&) noexcept = default;
  CoinSelection& operator=(CoinSelection&&) noexcept = default;
  CoinSelection(const CoinSelection&) = delete;
  CoinSelection& operator=(const CoinSelection&) = delete;
  // The blindings, with the commitments, reveal the amounts: wiped here.
  ~CoinSelection();

  // Appends a coin. When the sum would pass 2^64 - 1 flames nothing is added
  // and the failure carries the overflow text.
  Result<void> add(SpendableOutput coin, lattice::LweVector blinding);

  const std::vector<SpendableOutput>& coins() const { return coins_; }
  const std::vector<lattice::LweVector>& blindings() const { return blindings_; }
  Amount sum() const { return sum_; }
  std::size_t size() const { return coins_.size(); }
  bool empty() const { return coins_.empty(); }

 private:
  std::vector<SpendableOutput> coins_;
  std::vector<lattice::LweVector> blindings_;
  Amount sum_;
};

}  // namespace orbanite::ops
