// The ledger's transaction record and the records it is made of. Members come
// in their binding order: the JSON writer emits them in it and the array form
// lists the values in it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "primitives/common/result.h"
#include "primitives/records/transaction_output.h"
#include "primitives/records/transaction_type.h"

namespace orbanite {

// 66 chain values of 64 bytes, each as 128 lowercase hex digits.
struct WotsSignature {
  std::vector<std::string> chains{};

  std::string to_json() const;
  void to_json(json::Writer& out) const;
  static Result<WotsSignature> from_json(std::string_view text);
  static Result<WotsSignature> from_json_value(const json::Value& value);

  bool operator==(const WotsSignature&) const = default;
};

struct MpcRingSignature {
  std::string key_image{};
  std::string ring_root{};
  std::vector<std::string> ring_decoys{};  // the whole ring, the signer's key text among them
  WotsSignature real_wots_sig{};
  std::vector<std::string> merkle_proof{};

  std::string to_json() const;
  void to_json(json::Writer& out) const;
  static Result<MpcRingSignature> from_json(std::string_view text);
  static Result<MpcRingSignature> from_json_value(const json::Value& value);

  bool operator==(const MpcRingSignature&) const = default;
};

struct TransactionInput {
  MpcRingSignature mpc_ring{};
  LWECommitment commitment{};
  std::uint64_t source_height = 0;

  std::string to_json() const;
  void to_json(json::Writer& out) const;
  static Result<TransactionInput> from_json(std::string_view text);
  static Result<TransactionInput> from_json_value(const json::Value& value);

  bool operator==(const TransactionInput&) const = default;
};

struct Transaction {
  TransactionType tx_type{};
  std::vector<TransactionInput> inputs{};
  std::vector<TransactionOutput> outputs{};
  std::uint64_t fee = 0;
  std::optional<WotsSignature> wots_signature{};  // absent in the unsigned HTLC refund and claim
  std::string public_key{};

  std::string to_json() const;
  void to_json(json::Writer& out) const;
  static Result<Transaction> from_json(std::string_view text);
  static Result<Transaction> from_json_value(const json::Value& value);

  bool operator==(const Transaction&) const = default;
};

// Member writers the record writers are made of: the name, then the value.
void write_tx_type_field(json::Writer& out, const TransactionType& type);
void write_input_list_field(json::Writer& out, std::string_view name, const std::vector<TransactionInput>& inputs);
void write_output_list_field(json::Writer& out, std::string_view name, const std::vector<TransactionOutput>& outputs);
void write_optional_wots_field(json::Writer& out, const std::optional<WotsSignature>& signature);
void write_ring_signature_field(json::Writer& out, const MpcRingSignature& ring);
void write_commitment_field(json::Writer& out, std::string_view name, const LWECommitment& commitment);

}  // namespace orbanite
