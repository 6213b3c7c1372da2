/*
 * Takes the fields that scans need out of a block entry's JSON once, at construction. The numbers
 * come first, then take_outputs checks the transaction against the record reader and collects
 * three texts per output. Those texts are views into json_, so the entry must keep its value
 * unchanged for as long as they are used.
 */
#include "wallet/chain/block_entry.h"

#include <variant>

#include "primitives/records/transaction.h"

namespace orbanite {
namespace {


// A record member of an object or of the array form, by its place in the
// member table. Only called on values the record reader accepted.
const json::Value* record_member(const json::Value& record, std::string_view name, std::size_t index) {
  // Records come in two forms. In an output given as an array, the capsule is element 1; given as
  // an object, it is found under "kyber_capsule". An array too short for the index gives nullptr.
  if (record.is_object()) return record.find(name);
  if (record.is_array() && index < record.size()) return &record[index];
  return nullptr;
}

constexpr std::size_t kOutputsIndex = 2;  // tx_type, inputs, outputs, ...

}  // namespace

bool has_address_prefix(std::string_view stealth_address) {
  return stealth_address.starts_with(kL1AddressPrefix) || stealth_address.starts_with(kL2AddressPrefix);
}

std::uint64_t read_entry_u64(const json::Value& entry, std::string_view name) {
  const json::Value* member = entry.find(name);
  if (!member) return 0;
  return member->get_u64().value_or(0);
}

std::int64_t read_entry_i64(const json::Value& entry, std::string_view name) {
  const json::Value* member = entry.find(name);
  if (!member) return 0;
  return member->get_i64().value_or(0);
}

bool read_entry_is_l2(const json::Value& entry) {
  const json::Value* member = entry.find("is_l2");
  return member && member->get_bool().value_or(false);
}

BlockEntry::BlockEntry(json::Value entry) : json_(std::move(entry)) {
  height_ = read_entry_u64(json_, "height");
  micro_index_ = read_entry_u64(json_, "micro_index");
  timestamp_ = read_entry_i64(json_, "timestamp");
  is_l2_ = read_entry_is_l2(json_);
  take_outputs();
}

BlockEntry::BlockEntry(BlockEntry&& other) noexcept
    : json_(std::move(other.json_)),
      height_(other.height_),
      micro_index_(other.micro_index_),
      timestamp_(other.timestamp_),
      is_l2_(other.is_l2_),
      transaction_reads_(other.transaction_reads_),
      micro_coinbase_(other.micro_coinbase_),
      // The viewed texts sit in the nested blocks of the entry, which a move
      // of the root object leaves in place.
      outputs_(std::move(other.outputs_)) {}

void BlockEntry::take_outputs() {
  outputs_.clear();
  transaction_reads_ = false;
  micro_coinbase_ = false;
  const json::Value* member = json_.find("transaction");
  // Stands in for a missing transaction; static, so the reference bound to it stays valid.
  static const json::Value kNull;
  const json::Value& transaction_value = member ? *member : kNull;
  // The parsed record serves for validation, the kind and the output count only. It dies with this
  // call, so the views below are taken from the JSON value instead.
  auto transaction = Transaction::from_json_value(transaction_value);
  if (!transaction) return;
  transaction_reads_ = true;
  micro_coinbase_ = std::holds_alternative<MicroCoinbase>(transaction->tx_type.kind());
  const json::Value* outputs = record_member(transaction_value, "outputs", kOutputsIndex);
  // On a count mismatch the list stays empty although transaction_reads_ is already true.
  if (!outputs || outputs->size() != transaction->outputs.size()) return;
  outputs_.reserve(outputs->size());
  for (const json::Value& output : outputs->elements()) {
    const json::Value* address = record_member(output, "stealth_address", 0);
    const json::Value* capsule = record_member(output, "kyber_capsule", 1);
    const json::Value* vault = record_member(output, "aes_vault", 2);
    // A member that is not found gives an empty view rather than dropping the output, so positions
    // in outputs_ match those in the transaction.
    outputs_.push_back(OutputView{address ? address->text() : std::string_view(),
                                  capsule ? capsule->text() : std::string_view(),
                                  vault ? vault->text() : std::string_view()});
  }
}

}  // namespace orbanite
