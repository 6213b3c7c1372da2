// The 14 transaction kinds and the swap contract record.
//
// A TransactionType is a std::variant with one struct per kind, in index
// order; std::visit, std::get and std::holds_alternative work on it directly:
//   Transaction tx{.tx_type = HTLCLock{.hash = h, .timeout_block = 9}};
//   if (const auto* lock = std::get_if<HTLCLock>(&tx.tx_type)) ...
#pragma once

#include <cstdint>
#include <iterator>
#include <string>
#include <variant>
#include <vector>

#include "primitives/common/result.h"
#include "primitives/records/transaction_output.h"

namespace orbanite {

namespace json {
class Value;
class Writer;
}  // namespace json

struct SwapContract {
  std::string buyer_orba_address{};
  std::string buyer_btc_address{};
  std::string buyer_btc_pubkey{};
  std::string seller_orba_address{};
  std::string seller_btc_address{};
  std::string seller_btc_pubkey{};
  std::uint64_t orba_amount_flames = 0;
  std::uint64_t btc_amount_sats = 0;
  std::string htlc_hash{};

  std::string to_json() const;
  void to_json(json::Writer& out) const;
  // Object or array form (exactly nine values), from a whole text.
  static Result<SwapContract> from_json(std::string_view text);
  static Result<SwapContract> from_json_value(const json::Value& value);

  bool operator==(const SwapContract&) const = default;
};

struct Coinbase {
  bool operator==(const Coinbase&) const = default;
};
struct MicroCoinbase {
  bool operator==(const MicroCoinbase&) const = default;
};
struct Standard {
  bool operator==(const Standard&) const = default;
};
struct HTLCLock {
  std::string hash{};
  std::uint64_t timeout_block = 0;
  bool operator==(const HTLCLock&) const = default;
};
struct HTLCClaim {
  std::string secret{};
  bool operator==(const HTLCClaim&) const = default;
};
struct HTLCRefund {
  std::string hash{};
  bool operator==(const HTLCRefund&) const = default;
};
struct DexSettlement {
  std::uint64_t clearing_price_sats = 0;
  std::uint64_t total_volume_flames = 0;
  std::vector<SwapContract> swaps{};
  bool operator==(const DexSettlement&) const = default;
};
struct HTLCLottery {
  std::uint64_t target_block = 0;
  std::string player_pubkey{};
  bool operator==(const HTLCLottery&) const = default;
};
struct LotteryPayout {
  std::uint64_t target_block = 0;
  std::string winner_pubkey{};
  bool operator==(const LotteryPayout&) const = default;
};
struct MiningShare {
  std::string miner_address{};
  std::uint64_t nonce = 0;
  std::string hash{};
  std::int64_t timestamp = 0;
  bool operator==(const MiningShare&) const = default;
};
struct L2Stake {
  std::string l2_name{};
  std::string sequencer_pubkey{};
  bool operator==(const L2Stake&) const = default;
};
struct L2Unstake {
  std::string l2_name{};
  bool operator==(const L2Unstake&) const = default;
};
struct L2Anchor {
  std::string l2_name{};
  std::string state_root{};
  std::string sequencer_signature{};
  std::vector<TransactionOutput> withdrawals{};
  bool operator==(const L2Anchor&) const = default;
};
struct L2BridgeLock {
  std::string l2_target_name{};
  std::string l2_receiver_pubkey{};
  bool operator==(const L2BridgeLock&) const = default;
};

using TransactionKind =
    std::variant<Coinbase, MicroCoinbase, Standard, HTLCLock, HTLCClaim, HTLCRefund, DexSettlement,
                 HTLCLottery, LotteryPayout, MiningShare, L2Stake, L2Unstake, L2Anchor, L2BridgeLock>;

// The kind's index (variant index) is its position above; its name is the
// struct's name, which is also its JSON tag.
struct TransactionType : TransactionKind {
  using TransactionKind::TransactionKind;
  using TransactionKind::operator=;
  TransactionType() = default;

  const TransactionKind& kind() const { return *this; }
  TransactionKind& kind() { return *this; }

  // "Standard" for a kind without members, {"HTLCLock":{...}} for one with.
  static void to_json(const TransactionType& type, json::Writer& out);
  // "Standard" or {"Standard":null}; {"HTLCLock":{...}} (no array form).
  static Result<TransactionType> from_json_value(const json::Value& value);

  bool operator==(const TransactionType& other) const { return kind() == other.kind(); }
};

// The kind names in index order.
inline constexpr const char* kTransactionKindNames[] = {
    "Coinbase",    "MicroCoinbase", "Standard",    "HTLCLock", "HTLCClaim", "HTLCRefund", "DexSettlement",
    "HTLCLottery", "LotteryPayout", "MiningShare", "L2Stake",  "L2Unstake", "L2Anchor",   "L2BridgeLock"};
static_assert(std::size(kTransactionKindNames) == std::variant_size_v<TransactionKind>);

// JSON arrays of contracts (the node's /swaps answer, active_swaps_cache.json):
// the first element that fails loses the whole list.
std::string write_swap_list(const std::vector<SwapContract>& swaps);
Result<std::vector<SwapContract>> read_swap_list(std::string_view text);
void write_swap_list_field(json::Writer& out, std::string_view name, const std::vector<SwapContract>& swaps);

}  // namespace orbanite
