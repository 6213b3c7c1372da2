// The output record and its commitment, apart from transaction.h because the
// L2Anchor kind carries a list of outputs inside the transaction's kind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orbanite {

// Lattice commitment of an amount: 1,024 words over the whole 64-bit range.
struct LWECommitment {
  std::vector<std::uint64_t> t_vector{};

  bool operator==(const LWECommitment&) const = default;
};

struct TransactionOutput {
  std::string stealth_address{};
  std::string kyber_capsule{};
  std::string aes_vault{};
  LWECommitment lattice_commitment{};

  bool operator==(const TransactionOutput&) const = default;
};

}  // namespace orbanite
