/*
 * Builds test wallet keys, sealed outputs and transactions from the Kyber, AES-GCM and lattice
 * primitives. seal_payload encrypts a text to a public key, and payload_output wraps the result in
 * an output with a random address. The value and memo builders compose a memo, pass it through
 * payload_output, then replace the address so that it carries the memo's random hex. Value outputs
 * get their commitment last; payload and memo outputs leave it unset. Keys depend on the seed byte
 * alone, while sealing draws fresh randomness on every call.
 */
#include "tests/support/output_sealer.h"

#include <stdexcept>

#include "primitives/aead/aes_gcm.h"
#include "primitives/common/encoding.h"
#include "primitives/common/random.h"
#include "primitives/json/writer.h"
#include "primitives/kyber/kem.h"
#include "primitives/kyber/wallet_keypair.h"
#include "primitives/lattice/lattice.h"
#include "wallet/chain/output_open.h"

namespace orbanite::testing {

WalletKeys sealer_wallet_keys(std::uint8_t seed_byte) {
  Bytes master_seed(64, seed_byte);
  const kyber::KeyPair pair = kyber::keypair_from_master_seed(master_seed);
  WalletKeys keys;
  // std::to_string prints the byte as a number, so seed byte 7 gives "tb1qtestaddress7", next to a
  // master seed hex of 64 times "07".
  keys.btc_address = "tb1qtestaddress" + std::to_string(seed_byte);
  keys.orba_address = base64url_encode(pair.public_key);
  keys.master_seed_hex = hex_encode(master_seed);
  keys.kyber_secret_hex = hex_encode(pair.secret_key.view());
  return keys;
}

Bytes wallet_public_key(const WalletKeys& keys) {
  auto key = base64url_decode(keys.orba_address);
  if (!key) throw std::runtime_error("orba_address is not base64url");
  return *key;
}

SealedPayload seal_payload(ByteView public_key, std::string_view payload) {
  auto sealed = kyber::kyber_encapsulate(public_key, kyber::thread_random_generator());
  if (!sealed) throw std::runtime_error("no capsule");
  // The random nonce is not returned separately, so it has to travel inside the vault bytes for
  // the receiver to open them.
  auto vault = aes256gcm_seal_random_nonce(sealed->shared_secret.view(), as_bytes(payload));
  if (!vault) throw std::runtime_error("no payload");
  return {hex_encode(sealed->capsule), hex_encode(*vault)};
}

TransactionOutput payload_output(ByteView public_key, std::string_view prefix, std::string_view payload) {
  const SealedPayload sealed = seal_payload(public_key, payload);
  TransactionOutput output;
  output.stealth_address = std::string(prefix) + hex_encode(random_bytes(8));
  output.kyber_capsule = sealed.capsule_hex;
  output.aes_vault = sealed.vault_hex;
  return output;
}

namespace {

// The commitment of `amount` under zero blinding, without noise.
LWECommitment clear_commitment(std::uint64_t amount) {
  // Amount 5 gives the vector 5, 0, 0 and so on, kLweDimension long.
  LWECommitment commitment;
  commitment.t_vector.assign(lattice::kLweDimension, 0);
  commitment.t_vector[0] = amount;
  return commitment;
}

}  // namespace

TransactionOutput value_output_over(ByteView public_key, std::string_view prefix, std::uint64_t memo_amount,
                                    std::uint64_t committed) {
  const std::string random_hex = hex_encode(random_bytes(8));
  lattice::LweVector blinding(lattice::kLweDimension);
  // Fills the words as raw bytes, 8 per coordinate, so the whole 64-bit range can occur.
  random_fill(std::span(reinterpret_cast<std::uint8_t*>(blinding.data()), blinding.size() * 8));
  json::Writer words;
  json::write_u64_list(words, blinding);
  const std::string memo = std::to_string(memo_amount) + "|" + random_hex + "|" + std::move(words).finish();
  TransactionOutput output = payload_output(public_key, prefix, memo);
  output.stealth_address = std::string(prefix) + random_hex;
  // The blinding has to be the one written in the memo; only the amounts may differ, as with a
  // memo of 7000 over a commitment to 1000.
  output.lattice_commitment.t_vector = lattice::lwe_commit(committed, blinding);
  return output;
}

TransactionOutput value_output(ByteView public_key, std::string_view prefix, std::uint64_t amount, OutputSize size) {
  if (size == OutputSize::Real) return value_output_over(public_key, prefix, amount, amount);
  const std::string random_hex = hex_encode(random_bytes(8));
  TransactionOutput output = payload_output(public_key, prefix, std::to_string(amount) + "|" + random_hex);
  output.stealth_address = std::string(prefix) + random_hex;
  output.lattice_commitment = clear_commitment(amount);
  return output;
}

TransactionOutput memo_output(ByteView public_key, std::string_view prefix, std::string_view memo) {
  const std::string random_hex = hex_encode(random_bytes(8));
  TransactionOutput output = payload_output(public_key, prefix, "0|" + random_hex + "|" + std::string(memo));
  output.stealth_address = std::string(prefix) + random_hex;
  return output;
}

TransactionOutput clear_output(std::string stealth_address, std::string kyber_capsule, std::string aes_vault) {
  TransactionOutput output;
  output.stealth_address = std::move(stealth_address);
  output.kyber_capsule = std::move(kyber_capsule);
  output.aes_vault = std::move(aes_vault);
  // Reads the field, since the parameter has been moved from by now. The text "9" is committed as
  // 9; a text that is no amount leaves the commitment unset.
  if (auto amount = parse_amount_text(output.aes_vault)) output.lattice_commitment = clear_commitment(*amount);
  return output;
}

Transaction transfer(std::vector<TransactionOutput> outputs, std::vector<std::string> spent_key_images,
                     std::string public_key) {
  Transaction transaction;
  transaction.tx_type = Standard{};
  transaction.outputs = std::move(outputs);
  for (std::string& image : spent_key_images) {
    TransactionInput input;
    input.mpc_ring.key_image = std::move(image);
    transaction.inputs.push_back(std::move(input));
  }
  transaction.public_key = std::move(public_key);
  return transaction;
}

}  // namespace orbanite::testing
