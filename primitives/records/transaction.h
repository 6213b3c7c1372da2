// The ledger's transaction record and the records it is made of. Members come
// in their binding order: the JSON writer emits them in it and the array form
// lists the values in it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "primitives/records/transaction_output.h"
#include "primitives/records/transaction_type.h"

namespace orbanite {

// 66 chain values of 64 bytes, each as 128 lowercase hex digits.
struct WotsSignature {
  std::vector<std::string> chains{};

  bool operator==(const WotsSignature&) const = default;
};

struct MpcRingSignature {
  std::string key_image{};
  std::string ring_root{};
  std::vector<std::string> ring_decoys{};  // the whole ring, the signer's key text among them
  WotsSignature real_wots_sig{};
  std::vector<std::string> merkle_proof{};

  bool operator==(const MpcRingSignature&) const = default;
};

struct TransactionInput {
  MpcRingSignature mpc_ring{};
  LWECommitment commitment{};
  std::uint64_t source_height = 0;

  bool operator==(const TransactionInput&) const = default;
};

struct Transaction {
  TransactionType tx_type{};
  std::vector<TransactionInput> inputs{};
  std::vector<TransactionOutput> outputs{};
  std::uint64_t fee = 0;
  std::optional<WotsSignature> wots_signature{};  // absent in the unsigned HTLC refund and claim
  std::string public_key{};

  bool operator==(const Transaction&) const = default;
};

}  // namespace orbanite
