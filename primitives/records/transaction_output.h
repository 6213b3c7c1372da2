// The output record and its commitment, apart from transaction.h because the
// L2Anchor kind carries a list of outputs inside the transaction's kind.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "primitives/common/result.h"

namespace orbanite {

namespace json {
class Value;
class Writer;
}  // namespace json

// Lattice commitment of an amount: 1,024 words over the whole 64-bit range.
struct LWECommitment {
  std::vector<std::uint64_t> t_vector{};

  std::string to_json() const;
  void to_json(json::Writer& out) const;
  static Result<LWECommitment> from_json(std::string_view text);
  static Result<LWECommitment> from_json_value(const json::Value& value);

  bool operator==(const LWECommitment&) const = default;
};

struct TransactionOutput {
  std::string stealth_address{};
  std::string kyber_capsule{};
  std::string aes_vault{};
  LWECommitment lattice_commitment{};

  std::string to_json() const;
  void to_json(json::Writer& out) const;
  static Result<TransactionOutput> from_json(std::string_view text);
  static Result<TransactionOutput> from_json_value(const json::Value& value);

  bool operator==(const TransactionOutput&) const = default;
};

}  // namespace orbanite
