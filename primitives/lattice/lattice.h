// LWE amount commitments and the balancing of output blindings. All
// arithmetic is on unsigned 64-bit words, modulo 2^64.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "primitives/common/result.h"

namespace orbanite::lattice {

inline constexpr std::size_t kLweDimension = 1024;

using LweVector = std::vector<std::uint64_t>;

// The 1,024 x 1,024 commitment matrix, derived from the network's reference
// text. Derived once per process on first use (thread-safe) and shared.
class CommitmentMatrix {
 public:
  std::span<const std::uint64_t> row(std::size_t d) const {
    return {words_.data() + d * kLweDimension, kLweDimension};
  }

 private:
  friend const CommitmentMatrix& commitment_matrix();
  CommitmentMatrix();
  std::vector<std::uint64_t> words_;
};

const CommitmentMatrix& commitment_matrix();

// Row d of the matrix computed directly from the reference text (what the
// shared matrix holds); d < 1,024.
LweVector derive_matrix_row(std::size_t d);

// t[d] = <A[d], s> + noise_d (+ amount for d = 0), with noise_d from -12 to
// 12 drawn from the calling thread's secure generator. The blinding must
// hold exactly 1,024 words (precondition).
LweVector lwe_commit(std::uint64_t amount, std::span<const std::uint64_t> blinding);

// The noise lwe_commit adds to each word lies within ±kLweNoiseBound.
inline constexpr std::uint64_t kLweNoiseBound = 12;

// Whether `commitment` commits `amount` under `blinding`: every word within
// twice the noise bound of <A[d], s> (word 0 of <A[0], s> + amount), so that
// any commitment lwe_commit made passes. False when either vector is not
// 1,024 words long. An all-zero blinding needs no matrix.
bool lwe_commits_to(std::span<const std::uint64_t> commitment, std::uint64_t amount,
                    std::span<const std::uint64_t> blinding);

// The blindings of output_count outputs: random except the last, which makes
// their word-by-word sum equal that of the inputs' first 1,024 words.
Result<std::vector<LweVector>> balance_output_blindings(const std::vector<LweVector>& input_blindings,
                                                        std::size_t output_count);

}  // namespace orbanite::lattice
