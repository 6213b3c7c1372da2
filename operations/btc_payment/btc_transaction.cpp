#include "operations/btc_payment/btc_transaction.h"

#include <algorithm>

#include "operations/btc_payment/btc_address.h"
#include "primitives/common/encoding.h"
#include "primitives/precondition.h"

namespace orbanite::bitcoin {
namespace {

// Least significant byte first, as Bitcoin stores integers: 500 (0x01F4) is written F4 01 00 00.
// Shifting gives the same bytes whatever the host's byte order.
void put_u32(Bytes& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void put_u64(Bytes& out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The shortest of four forms, 1, 3, 5 or 9 bytes. 252 is the single byte FC, while 253 becomes FD
// FD 00, since a first byte of FD or more announces a wider number.
void put_compact_size(Bytes& out, std::uint64_t value) {
  if (value < 0xfd) {
    out.push_back(static_cast<std::uint8_t>(value));
  } else if (value <= 0xffff) {
    out.push_back(0xfd);
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
  } else if (value <= 0xffffffff) {
    out.push_back(0xfe);
    put_u32(out, static_cast<std::uint32_t>(value));
  } else {
    out.push_back(0xff);
    put_u64(out, value);
  }
}

void put_bytes(Bytes& out, ByteView bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

void put_script(Bytes& out, ByteView script) {
  put_compact_size(out, script.size());
  put_bytes(out, script);
}

void put_outpoint(Bytes& out, const BtcOutPoint& outpoint) {
  put_bytes(out, outpoint.txid);
  put_u32(out, outpoint.vout);
}

void put_output(Bytes& out, const BtcTxOut& output) {
  put_u64(out, output.value);
  put_script(out, output.script_pubkey);
}

Bytes serialize(const BtcTransaction& tx, bool with_witness) {
  Bytes out;
  put_u32(out, tx.version);
  if (with_witness) {
    out.push_back(0x00);  // marker
    out.push_back(0x01);  // flag
  }
  put_compact_size(out, tx.inputs.size());
  for (const BtcTxIn& input : tx.inputs) {
    put_outpoint(out, input.previous);
    put_script(out, input.script_sig);
    put_u32(out, input.sequence);
  }
  put_compact_size(out, tx.outputs.size());
  for (const BtcTxOut& output : tx.outputs) put_output(out, output);
  if (with_witness) {
    // Witness stacks carry no overall count and are matched to inputs by position, so an input
    // without a witness still writes its 00 count.
    for (const BtcTxIn& input : tx.inputs) {
      put_compact_size(out, input.witness.size());
      for (const Bytes& item : input.witness) put_script(out, item);
    }
  }
  put_u32(out, tx.lock_time);
  return out;
}

Sha256Digest double_sha256(ByteView data) { return sha256(sha256(data)); }

}  // namespace

bool BtcTransaction::has_witness() const {
  return std::any_of(inputs.begin(), inputs.end(), [](const BtcTxIn& input) { return !input.witness.empty(); });
}

Bytes serialize_transaction(const BtcTransaction& tx) { return serialize(tx, tx.has_witness()); }

Bytes serialize_without_witness(const BtcTransaction& tx) { return serialize(tx, false); }

// Witness bytes count once and all others four times. With a legacy size of 82 and a full size of
// 192, the weight is 3 x 82 + 192 = 438 and the virtual size (438 + 3) / 4 = 110.
std::uint64_t transaction_weight(const BtcTransaction& tx) {
  return 3 * serialize_without_witness(tx).size() + serialize_transaction(tx).size();
}

std::uint64_t transaction_vsize(const BtcTransaction& tx) { return (transaction_weight(tx) + 3) / 4; }

std::string transaction_id_hex(const BtcTransaction& tx) {
  Sha256Digest id = double_sha256(serialize_without_witness(tx));
  std::reverse(id.begin(), id.end());
  return hex_encode(id);
}

std::optional<std::array<std::uint8_t, 32>> txid_from_display_hex(std::string_view text) {
  if (text.size() != 64) return std::nullopt;
  const auto bytes = hex_decode(text);
  // The copy below fills a fixed 32-byte array, so the decoded length must be exact before it
  // runs.
  if (!bytes || bytes->size() != 32) return std::nullopt;
  std::array<std::uint8_t, 32> txid{};
  std::reverse_copy(bytes->begin(), bytes->end(), txid.begin());
  return txid;
}

Bytes p2wpkh_script_code(ByteView key_hash) {
  require(key_hash.size() == 20, "a P2WPKH key hash is 20 bytes");
  // Sized up front: a range insert into the 3-byte prefix trips g++ 12's
  // -Warray-bounds at -O3.
  Bytes script(25);
  script[0] = 0x76;
  script[1] = 0xa9;
  script[2] = 0x14;
  std::copy(key_hash.begin(), key_hash.end(), script.begin() + 3);
  script[23] = 0x88;
  script[24] = 0xac;
  return script;
}

Bytes p2wpkh_output_script(ByteView key_hash) {
  require(key_hash.size() == 20, "a P2WPKH key hash is 20 bytes");
  return witness_output_script(0, key_hash);
}

// Covers every input and output, so it must be taken after the last one is added; a later change
// would leave these digests stale and the signatures invalid.
Bip143Midstate bip143_midstate(const BtcTransaction& tx) {
  Bytes prevouts;
  Bytes sequences;
  for (const BtcTxIn& input : tx.inputs) {
    put_outpoint(prevouts, input.previous);
    put_u32(sequences, input.sequence);
  }
  Bytes outputs;
  for (const BtcTxOut& output : tx.outputs) put_output(outputs, output);
  return Bip143Midstate{double_sha256(prevouts), double_sha256(sequences), double_sha256(outputs)};
}

Sha256Digest bip143_sighash_all(const BtcTransaction& tx, const Bip143Midstate& midstate, std::size_t index,
                                ByteView script_code, std::uint64_t value) {
  require(index < tx.inputs.size(), "signature hash of an input the transaction does not have");
  const BtcTxIn& input = tx.inputs[index];
  Bytes preimage;
  // The single 1 is the script's length byte, enough below 253 bytes. A 25-byte P2WPKH script code
  // gives 182 bytes in all.
  preimage.reserve(4 + 32 + 32 + 36 + 1 + script_code.size() + 8 + 4 + 32 + 4 + 4);
  put_u32(preimage, tx.version);
  put_bytes(preimage, midstate.hash_prevouts);
  put_bytes(preimage, midstate.hash_sequence);
  put_outpoint(preimage, input.previous);
  put_script(preimage, script_code);
  put_u64(preimage, value);
  put_u32(preimage, input.sequence);
  put_bytes(preimage, midstate.hash_outputs);
  put_u32(preimage, tx.lock_time);
  // Four bytes here, 01 00 00 00, although the signature itself ends with only one hash-type byte.
  put_u32(preimage, kSighashAll);
  return double_sha256(preimage);
}

}  // namespace orbanite::bitcoin
