// JSON forms of the chain records, on the member tables of json_traits.h.
#include <string_view>
#include <utility>
#include <variant>

#include "primitives/json/reader.h"
#include "primitives/json/record.h"
#include "primitives/json/writer.h"
#include "primitives/records/json_traits.h"
#include "primitives/records/transaction.h"
#include "primitives/records/transaction_type.h"

namespace orbanite {

// The kind names of the header are the JSON tags of the member tables.
static_assert([]<std::size_t... I>(std::index_sequence<I...>) {
  // Compares the two names index by index over the whole variant at compile time. One misspelled
  // tag, or two alternatives swapped without swapping their names, fails the build instead of
  // changing the JSON.
  return ((std::string_view(kTransactionKindNames[I]) ==
           json::RecordTraits<std::variant_alternative_t<I, TransactionKind>>::name) &&
          ...);
}(std::make_index_sequence<std::variant_size_v<TransactionKind>>{}));

// The four forms recur for the records below: text from the record, output into a writer already
// in use so that records can nest, reading from text, and reading from an already parsed value.
// Reading reports failure through the Result.
std::string LWECommitment::to_json() const { return json::encode(*this); }
void LWECommitment::to_json(json::Writer& out) const { json::encode(out, *this); }
Result<LWECommitment> LWECommitment::from_json(std::string_view text) { return json::decode<LWECommitment>(text); }
Result<LWECommitment> LWECommitment::from_json_value(const json::Value& value) {
  return json::decode_value<LWECommitment>(value);
}

std::string TransactionOutput::to_json() const { return json::encode(*this); }
void TransactionOutput::to_json(json::Writer& out) const { json::encode(out, *this); }
Result<TransactionOutput> TransactionOutput::from_json(std::string_view text) {
  return json::decode<TransactionOutput>(text);
}
Result<TransactionOutput> TransactionOutput::from_json_value(const json::Value& value) {
  return json::decode_value<TransactionOutput>(value);
}

std::string SwapContract::to_json() const { return json::encode(*this); }
void SwapContract::to_json(json::Writer& out) const { json::encode(out, *this); }
Result<SwapContract> SwapContract::from_json(std::string_view text) { return json::decode<SwapContract>(text); }
Result<SwapContract> SwapContract::from_json_value(const json::Value& value) {
  return json::decode_value<SwapContract>(value);
}

// Here the type is only written into a writer and read from a parsed value, as part of an
// enclosing record.
void TransactionType::to_json(const TransactionType& type, json::Writer& out) { json::encode(out, type); }
Result<TransactionType> TransactionType::from_json_value(const json::Value& value) {
  return json::decode_value<TransactionType>(value);
}

std::string WotsSignature::to_json() const { return json::encode(*this); }
void WotsSignature::to_json(json::Writer& out) const { json::encode(out, *this); }
Result<WotsSignature> WotsSignature::from_json(std::string_view text) { return json::decode<WotsSignature>(text); }
Result<WotsSignature> WotsSignature::from_json_value(const json::Value& value) {
  return json::decode_value<WotsSignature>(value);
}

std::string MpcRingSignature::to_json() const { return json::encode(*this); }
void MpcRingSignature::to_json(json::Writer& out) const { json::encode(out, *this); }
Result<MpcRingSignature> MpcRingSignature::from_json(std::string_view text) {
  return json::decode<MpcRingSignature>(text);
}
Result<MpcRingSignature> MpcRingSignature::from_json_value(const json::Value& value) {
  return json::decode_value<MpcRingSignature>(value);
}

std::string TransactionInput::to_json() const { return json::encode(*this); }
void TransactionInput::to_json(json::Writer& out) const { json::encode(out, *this); }
Result<TransactionInput> TransactionInput::from_json(std::string_view text) {
  return json::decode<TransactionInput>(text);
}
Result<TransactionInput> TransactionInput::from_json_value(const json::Value& value) {
  return json::decode_value<TransactionInput>(value);
}

namespace {

// Room for a transaction's text when no text needs escapes: a transaction
// runs to hundreds of kilobytes, and growing the buffer by doubling would
// copy it several times over.
constexpr std::size_t kNumberRoom = 21;  // 20 digits and a comma

// Two brackets, plus two quotes and a comma for each text. Two texts of 128 digits need 2 + 2 x
// 131 = 264, one more than their list takes, since the last has no comma.
std::size_t texts_room(const std::vector<std::string>& texts) {
  std::size_t room = 2;
  for (const std::string& text : texts) room += text.size() + 3;
  return room;
}

// The 16 covers the braces, the key and the brackets, 15 characters in compact form. Four
// coefficients give 16 + 4 x 21 = 100.
std::size_t commitment_room(const LWECommitment& commitment) {
  return 16 + kNumberRoom * commitment.t_vector.size();
}

// Adds up sizes without encoding anything. The result is an estimate for reserve(), not a limit:
// the 256 stands for the outer keys, the fee and the type, whose own contents are not measured.
std::size_t transaction_room(const Transaction& tx) {
  std::size_t room = 256 + tx.public_key.size();
  if (tx.wots_signature) room += 16 + texts_room(tx.wots_signature->chains);
  for (const TransactionInput& input : tx.inputs) {
    const MpcRingSignature& ring = input.mpc_ring;
    // The keys, punctuation and source_height of one input take at most 155 characters in compact
    // form, within the 192.
    room += 192 + ring.key_image.size() + ring.ring_root.size() + texts_room(ring.ring_decoys) +
            texts_room(ring.real_wots_sig.chains) + texts_room(ring.merkle_proof) + commitment_room(input.commitment);
  }
  for (const TransactionOutput& output : tx.outputs) {
    // Here the keys and punctuation take 79 characters, within the 128. Both lists of commitments
    // are counted by the same helper.
    room += 128 + output.stealth_address.size() + output.kyber_capsule.size() + output.aes_vault.size() +
            commitment_room(output.lattice_commitment);
  }
  return room;
}

}  // namespace

std::string Transaction::to_json() const {
  std::string buffer;
  buffer.reserve(transaction_room(*this));
  // Moving the string hands its reserved storage to the writer; a copy need not keep that
  // capacity. buffer must not be used afterwards.
  json::Writer out(std::move(buffer));
  json::encode(out, *this);
  // finish() is called on an rvalue, so it ends the writer's use and must come after the whole
  // record is encoded.
  return std::move(out).finish();
}
// No reservation here: the buffer belongs to the caller's writer, which may already hold text.
void Transaction::to_json(json::Writer& out) const { json::encode(out, *this); }
Result<Transaction> Transaction::from_json(std::string_view text) { return json::decode<Transaction>(text); }
Result<Transaction> Transaction::from_json_value(const json::Value& value) {
  return json::decode_value<Transaction>(value);
}

// The list stands as a complete JSON text of its own, without a key or an enclosing record.
std::string write_swap_list(const std::vector<SwapContract>& swaps) { return json::encode(swaps); }
Result<std::vector<SwapContract>> read_swap_list(std::string_view text) {
  return json::decode<std::vector<SwapContract>>(text);
}

// Writes one member, key first and then exactly one value, so the caller must be inside an open
// object. The field writers below follow the same rule.
void write_swap_list_field(json::Writer& out, std::string_view name, const std::vector<SwapContract>& swaps) {
  out.key(name);
  json::encode(out, swaps);
}
// The key is fixed and must stay equal to the one in the Transaction table, or the two ways of
// writing a transaction would differ.
void write_tx_type_field(json::Writer& out, const TransactionType& type) {
  out.key("tx_type");
  json::encode(out, type);
}
void write_input_list_field(json::Writer& out, std::string_view name, const std::vector<TransactionInput>& inputs) {
  out.key(name);
  json::encode(out, inputs);
}
void write_output_list_field(json::Writer& out, std::string_view name, const std::vector<TransactionOutput>& outputs) {
  out.key(name);
  json::encode(out, outputs);
}
// The key is written even when the signature is absent; the encoding of the empty optional then
// supplies the value.
void write_optional_wots_field(json::Writer& out, const std::optional<WotsSignature>& signature) {
  out.key("wots_signature");
  json::encode(out, signature);
}
// Uses the key from the TransactionInput table, which has to change together with this one.
void write_ring_signature_field(json::Writer& out, const MpcRingSignature& ring) {
  out.key("mpc_ring");
  json::encode(out, ring);
}
void write_commitment_field(json::Writer& out, std::string_view name, const LWECommitment& commitment) {
  out.key(name);
  json::encode(out, commitment);
}

}  // namespace orbanite
