// One block entry of the local chain as the node sent it, kept as its generic
// JSON value, with the members the scans read taken out once when the entry
// joins the chain view.
//
// Reading rules: a number counts only as a non-negative integer within 64
// bits (else 0); the timestamp is any integer within the signed 64-bit range
// (else 0); an entry is L2 only when `is_l2` is the JSON value true. Its
// position is its micro_index when L2, else its height.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "primitives/json/value.h"

namespace orbanite {

inline constexpr std::string_view kL1AddressPrefix = "pq_orba_";
inline constexpr std::string_view kL2AddressPrefix = "L2_ORBA_";

// The three texts of one output that the scans read, viewing into the entry.
struct OutputView {
  std::string_view stealth_address;
  std::string_view kyber_capsule;
  std::string_view aes_vault;
};

// True for a stealth address that the scans try to open.
bool has_address_prefix(std::string_view stealth_address);

class BlockEntry {
 public:
  explicit BlockEntry(json::Value entry);
  // The views point into the nested texts of the value, which a move keeps.
  BlockEntry(const BlockEntry&) = delete;
  BlockEntry& operator=(const BlockEntry&) = delete;
  BlockEntry(BlockEntry&& other) noexcept;
  BlockEntry& operator=(BlockEntry&&) = delete;

  const json::Value& json() const { return json_; }
  std::uint64_t height() const { return height_; }
  std::uint64_t micro_index() const { return micro_index_; }
  std::int64_t timestamp() const { return timestamp_; }
  bool is_l2() const { return is_l2_; }
  std::uint64_t position() const { return is_l2_ ? micro_index_ : height_; }

  // Whether `transaction` reads as a Transaction record; the outputs and
  // the kind below are those of the record when it does, empty otherwise.
  bool transaction_reads() const { return transaction_reads_; }
  bool micro_coinbase() const { return micro_coinbase_; }
  const std::vector<OutputView>& outputs() const { return outputs_; }

 private:
  void take_outputs();

  json::Value json_;
  std::uint64_t height_ = 0;
  std::uint64_t micro_index_ = 0;
  std::int64_t timestamp_ = 0;
  bool is_l2_ = false;
  bool transaction_reads_ = false;
  bool micro_coinbase_ = false;
  std::vector<OutputView> outputs_;
};

// The reading rules on any generic value (a missing member reads as the default).
std::uint64_t read_entry_u64(const json::Value& entry, std::string_view name);
std::int64_t read_entry_i64(const json::Value& entry, std::string_view name);
bool read_entry_is_l2(const json::Value& entry);

}  // namespace orbanite
