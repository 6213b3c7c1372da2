// Member tables of the records for the JSON record framework. Include this
// where a record is embedded in another record's JSON form or read straight
// from a TextReader (json::read); the record headers themselves stay free of
// the framework.
#pragma once

#include <string_view>
#include <tuple>

#include "primitives/json/record.h"
#include "primitives/records/transaction.h"
#include "primitives/records/transaction_output.h"
#include "primitives/records/transaction_type.h"
#include "primitives/records/wallet_records.h"

namespace orbanite::json {

// Both the lattice_commitment of an output and the commitment of an input go through this table,
// so a change of the key alters both forms. Like every specialization, it must be visible before
// the first use that would instantiate the traits for its type.
template <>
struct RecordTraits<LWECommitment> {
  static constexpr std::string_view name = "LWECommitment";
  static constexpr auto members = std::tuple{member("t_vector", &LWECommitment::t_vector)};
};

// The string is the name in the JSON and the pointer is the C++ member. Renaming the C++ member
// needs only a new pointer; changing the string changes the format.
template <>
struct RecordTraits<TransactionOutput> {
  static constexpr std::string_view name = "TransactionOutput";
  static constexpr auto members = std::tuple{
      member("stealth_address", &TransactionOutput::stealth_address),
      member("kyber_capsule", &TransactionOutput::kyber_capsule),
      member("aes_vault", &TransactionOutput::aes_vault),
      member("lattice_commitment", &TransactionOutput::lattice_commitment),
  };
};

// Elements of DexSettlement::swaps, also written as a bare list by write_swap_list. The array form
// goes by position, so exchanging two entries of the same type would still compile yet give buyer
// and seller values each other's places.
template <>
struct RecordTraits<SwapContract> {
  static constexpr std::string_view name = "SwapContract";
  static constexpr auto members = std::tuple{
      member("buyer_orba_address", &SwapContract::buyer_orba_address),
      member("buyer_btc_address", &SwapContract::buyer_btc_address),
      member("buyer_btc_pubkey", &SwapContract::buyer_btc_pubkey),
      member("seller_orba_address", &SwapContract::seller_orba_address),
      member("seller_btc_address", &SwapContract::seller_btc_address),
      member("seller_btc_pubkey", &SwapContract::seller_btc_pubkey),
      member("orba_amount_flames", &SwapContract::orba_amount_flames),
      member("btc_amount_sats", &SwapContract::btc_amount_sats),
      member("htlc_hash", &SwapContract::htlc_hash),
  };
};

// The kinds: the record name is the JSON tag.
template <>
struct RecordTraits<Coinbase> {
  // An empty table: the kind carries no data and its tag says everything.
  static constexpr std::string_view name = "Coinbase";
  static constexpr auto members = std::tuple<>{};
};
template <>
struct RecordTraits<MicroCoinbase> {
  // Its members are those of Coinbase, namely none, so the name alone tells the two apart.
  static constexpr std::string_view name = "MicroCoinbase";
  static constexpr auto members = std::tuple<>{};
};
template <>
struct RecordTraits<Standard> {
  static constexpr std::string_view name = "Standard";
  static constexpr auto members = std::tuple<>{};
};
// The lock carries the hash and the block of its timeout together; the refund below repeats only
// the hash.
template <>
struct RecordTraits<HTLCLock> {
  static constexpr std::string_view name = "HTLCLock";
  static constexpr auto members =
      std::tuple{member("hash", &HTLCLock::hash), member("timeout_block", &HTLCLock::timeout_block)};
};
// Carries the secret and not the hash, unlike the lock and the refund. A transaction of this kind
// has no wots_signature.
template <>
struct RecordTraits<HTLCClaim> {
  static constexpr std::string_view name = "HTLCClaim";
  static constexpr auto members = std::tuple{member("secret", &HTLCClaim::secret)};
};
template <>
struct RecordTraits<HTLCRefund> {
  static constexpr std::string_view name = "HTLCRefund";
  static constexpr auto members = std::tuple{member("hash", &HTLCRefund::hash)};
};
// Each element of swaps is written by the SwapContract table, so a change there also changes
// settlements.
template <>
struct RecordTraits<DexSettlement> {
  static constexpr std::string_view name = "DexSettlement";
  static constexpr auto members = std::tuple{
      member("clearing_price_sats", &DexSettlement::clearing_price_sats),
      member("total_volume_flames", &DexSettlement::total_volume_flames),
      member("swaps", &DexSettlement::swaps),
  };
};
// Has the same shape as LotteryPayout, a target block and then a public key. The second key
// differs, player_pubkey here and winner_pubkey there, and must not be unified.
template <>
struct RecordTraits<HTLCLottery> {
  static constexpr std::string_view name = "HTLCLottery";
  static constexpr auto members = std::tuple{member("target_block", &HTLCLottery::target_block),
                                             member("player_pubkey", &HTLCLottery::player_pubkey)};
};
template <>
struct RecordTraits<LotteryPayout> {
  static constexpr std::string_view name = "LotteryPayout";
  static constexpr auto members = std::tuple{member("target_block", &LotteryPayout::target_block),
                                             member("winner_pubkey", &LotteryPayout::winner_pubkey)};
};
// Key names are scoped to their record: this hash is unrelated to the hash entries of HTLCLock and
// HTLCRefund.
template <>
struct RecordTraits<MiningShare> {
  static constexpr std::string_view name = "MiningShare";
  static constexpr auto members = std::tuple{
      member("miner_address", &MiningShare::miner_address),
      member("nonce", &MiningShare::nonce),
      member("hash", &MiningShare::hash),
      member("timestamp", &MiningShare::timestamp),
  };
};
template <>
struct RecordTraits<L2Stake> {
  static constexpr std::string_view name = "L2Stake";
  static constexpr auto members =
      std::tuple{member("l2_name", &L2Stake::l2_name), member("sequencer_pubkey", &L2Stake::sequencer_pubkey)};
};
// Names the L2 only; the sequencer key given in L2Stake is not repeated.
template <>
struct RecordTraits<L2Unstake> {
  static constexpr std::string_view name = "L2Unstake";
  static constexpr auto members = std::tuple{member("l2_name", &L2Unstake::l2_name)};
};
// Uses the l2_name key that the stake and unstake records use, followed by the state root, the
// signature over to the sequencer's side, and the withdrawals.
template <>
struct RecordTraits<L2Anchor> {
  static constexpr std::string_view name = "L2Anchor";
  static constexpr auto members = std::tuple{
      member("l2_name", &L2Anchor::l2_name),
      member("state_root", &L2Anchor::state_root),
      member("sequencer_signature", &L2Anchor::sequencer_signature),
      member("withdrawals", &L2Anchor::withdrawals),
  };
};
// The key is l2_target_name here, where the other L2 kinds say l2_name. The difference is part of
// the format.
template <>
struct RecordTraits<L2BridgeLock> {
  static constexpr std::string_view name = "L2BridgeLock";
  static constexpr auto members = std::tuple{member("l2_target_name", &L2BridgeLock::l2_target_name),
                                             member("l2_receiver_pubkey", &L2BridgeLock::l2_receiver_pubkey)};
};

// Links the transaction type to its variant of kinds. A new alternative needs its own RecordTraits
// above and its name at the same index of kTransactionKindNames, or the static_assert in
// transaction_json.cpp stops the build.
template <>
struct TaggedTraits<TransactionType> {
  using Variant = TransactionKind;
};

// One table serves two places: the optional wots_signature of a transaction and the real_wots_sig
// inside a ring signature.
template <>
struct RecordTraits<WotsSignature> {
  static constexpr std::string_view name = "WotsSignature";
  static constexpr auto members = std::tuple{member("chains", &WotsSignature::chains)};
};

// real_wots_sig is a nested object with its own chains key, not a bare list. ring_decoys lists the
// whole ring, so its length is the ring size and not one less.
template <>
struct RecordTraits<MpcRingSignature> {
  static constexpr std::string_view name = "MpcRingSignature";
  static constexpr auto members = std::tuple{
      member("key_image", &MpcRingSignature::key_image),
      member("ring_root", &MpcRingSignature::ring_root),
      member("ring_decoys", &MpcRingSignature::ring_decoys),
      member("real_wots_sig", &MpcRingSignature::real_wots_sig),
      member("merkle_proof", &MpcRingSignature::merkle_proof),
  };
};

// Nests two records, mpc_ring and commitment, each through its own table. The fixed allowance per
// input in transaction_room() covers these key names, so longer or additional keys call for a look
// at it.
template <>
struct RecordTraits<TransactionInput> {
  static constexpr std::string_view name = "TransactionInput";
  static constexpr auto members = std::tuple{
      member("mpc_ring", &TransactionInput::mpc_ring),
      member("commitment", &TransactionInput::commitment),
      member("source_height", &TransactionInput::source_height),
  };
};

// The order here is the order of the text, so anything computed over that text changes when
// entries move. wots_signature is the one optional member.
template <>
struct RecordTraits<Transaction> {
  static constexpr std::string_view name = "Transaction";
  static constexpr auto members = std::tuple{
      member("tx_type", &Transaction::tx_type),
      member("inputs", &Transaction::inputs),
      member("outputs", &Transaction::outputs),
      member("fee", &Transaction::fee),
      member("wots_signature", &Transaction::wots_signature),
      member("public_key", &Transaction::public_key),
  };
};

// Text made from this table holds the mnemonic, the master seed and the Kyber secret, so it needs
// the same care as the record itself.
template <>
struct RecordTraits<WalletKeys> {
  static constexpr std::string_view name = "WalletKeys";
  static constexpr auto members = std::tuple{
      member("mnemonic", &WalletKeys::mnemonic),
      member("btc_address", &WalletKeys::btc_address),
      member("btc_pubkey_hex", &WalletKeys::btc_pubkey_hex),
      member("orba_address", &WalletKeys::orba_address),
      member("master_seed_hex", &WalletKeys::master_seed_hex),
      member("kyber_secret_hex", &WalletKeys::kyber_secret_hex),
      member("wots_index", &WalletKeys::wots_index),
  };
};

// The table is written by hand: a field added to the struct alone does not appear in the JSON, and
// the compiler has no reason to complain here.
template <>
struct RecordTraits<WalletCache> {
  static constexpr std::string_view name = "WalletCache";
  static constexpr auto members = std::tuple{
      member("last_scanned_height", &WalletCache::last_scanned_height),
      member("last_scanned_micro_index", &WalletCache::last_scanned_micro_index),
      member("my_decrypted_payloads", &WalletCache::my_decrypted_payloads),
      member("known_spent_key_images", &WalletCache::known_spent_key_images),
      member("known_used_wots_pubkeys", &WalletCache::known_used_wots_pubkeys),
  };
};

// The amount is in flames and the price in sats, as the key names state; keep the unit in the name
// of any amount added.
template <>
struct RecordTraits<Order> {
  static constexpr std::string_view name = "Order";
  static constexpr auto members = std::tuple{
      member("id", &Order::id),
      member("order_type", &Order::order_type),
      member("amount_flames", &Order::amount_flames),
      member("price_sats", &Order::price_sats),
      member("btc_address", &Order::btc_address),
      member("btc_pubkey", &Order::btc_pubkey),
      member("orba_address", &Order::orba_address),
      member("expires_at", &Order::expires_at),
      member("htlc_hash", &Order::htlc_hash),
  };
};

// Binds three fields of the UTXO entries served by the Esplora API. Its entries also have a status
// object, which has no member here.
template <>
struct RecordTraits<EsploraUtxo> {
  static constexpr std::string_view name = "EsploraUtxo";
  static constexpr auto members = std::tuple{
      member("txid", &EsploraUtxo::txid),
      member("vout", &EsploraUtxo::vout),
      member("value", &EsploraUtxo::value),
  };
};

template <>
struct RecordTraits<OnsDirectory> {
  static constexpr std::string_view name = "OnsDirectory";
  static constexpr auto members =
      std::tuple{member("domains", &OnsDirectory::domains), member("owners", &OnsDirectory::owners)};
};

template <>
struct EnumTraits<OnsAction> {
  // The array holds no enumerator values, so position is the only link to OnsAction: Register is
  // index 0 and StorageProof index 5. Inserting a name in the middle shifts all later ones and
  // must match the enum.
  static constexpr std::string_view names[] = {"Register", "Update", "Transfer", "Withdraw", "StorageLock",
                                               "StorageProof"};
};

// action is an OnsAction, so its text comes from the names above rather than from a record table.
template <>
struct RecordTraits<OnsRequest> {
  static constexpr std::string_view name = "OnsRequest";
  static constexpr auto members = std::tuple{
      member("account_address", &OnsRequest::account_address),
      member("sender_pubkey", &OnsRequest::sender_pubkey),
      member("next_pubkey", &OnsRequest::next_pubkey),
      member("action", &OnsRequest::action),
      member("domain_name", &OnsRequest::domain_name),
      member("record_data", &OnsRequest::record_data),
      member("amount", &OnsRequest::amount),
      member("fee", &OnsRequest::fee),
      member("signature", &OnsRequest::signature),
  };
};

}  // namespace orbanite::json
