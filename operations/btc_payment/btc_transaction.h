// Bitcoin transactions as the payment builds them: the record, its standard
// serialization with and without witnesses (BIP144), its size in virtual
// bytes, its id, and the BIP143 signature hash of a witness input.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "primitives/common/bytes.h"
#include "primitives/common/hash.h"

namespace orbanite::bitcoin {

inline constexpr std::uint8_t kSighashAll = 0x01;

struct BtcOutPoint {
  std::array<std::uint8_t, 32> txid{};  // internal byte order: the reverse of the displayed hex
  std::uint32_t vout = 0;
};

struct BtcTxIn {
  BtcOutPoint previous;
  Bytes script_sig;
  std::uint32_t sequence = 0xFFFFFFFF;
  std::vector<Bytes> witness;
};

struct BtcTxOut {
  std::uint64_t value = 0;  // satoshis
  Bytes script_pubkey;
};

struct BtcTransaction {
  std::uint32_t version = 2;
  std::vector<BtcTxIn> inputs;
  std::vector<BtcTxOut> outputs;
  std::uint32_t lock_time = 0;

  bool has_witness() const;
};

// With the marker 0x00, flag 0x01 and every input's witness when any input
// has one (BIP144); the legacy form otherwise.
Bytes serialize_transaction(const BtcTransaction& tx);
// The legacy form, always: what the transaction id hashes.
Bytes serialize_without_witness(const BtcTransaction& tx);

// Weight = 3 x legacy size + full size; virtual size = weight / 4, rounded up.
std::uint64_t transaction_weight(const BtcTransaction& tx);
std::uint64_t transaction_vsize(const BtcTransaction& tx);

// The id as Bitcoin displays it: double SHA-256 of the legacy form, reversed.
std::string transaction_id_hex(const BtcTransaction& tx);

// The 64 displayed hex digits of a transaction id (either case) in internal
// byte order; nullopt for anything else.
std::optional<std::array<std::uint8_t, 32>> txid_from_display_hex(std::string_view text);

// OP_DUP OP_HASH160 <20> OP_EQUALVERIFY OP_CHECKSIG, the script code of a
// P2WPKH input, without its length byte.
Bytes p2wpkh_script_code(ByteView key_hash);
// OP_0 <20>: a P2WPKH output script.
Bytes p2wpkh_output_script(ByteView key_hash);

// BIP143 with hash type ALL, the only one the wallet signs with: the three
// hashes every input's preimage shares are computed once per transaction.
struct Bip143Midstate {
  Sha256Digest hash_prevouts{};
  Sha256Digest hash_sequence{};
  Sha256Digest hash_outputs{};
};
Bip143Midstate bip143_midstate(const BtcTransaction& tx);
// The signature hash of input `index`, spending `value` satoshis under
// `script_code` (without its length byte).
Sha256Digest bip143_sighash_all(const BtcTransaction& tx, const Bip143Midstate& midstate, std::size_t index,
                                ByteView script_code, std::uint64_t value);

}  // namespace orbanite::bitcoin
