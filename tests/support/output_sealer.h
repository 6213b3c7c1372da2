// Outputs sealed to a wallet's key with the wallet's own primitives, for the
// chain-scan tests and the scan benchmark: a Kyber-768 capsule, the AES-GCM
// payload under its shared secret and the amount's lattice commitment, as the
// transaction builders make them. No test framework here, so the benchmark
// can build it too.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "primitives/common/bytes.h"
#include "primitives/records/transaction.h"
#include "primitives/records/wallet_records.h"

namespace orbanite::testing {

// A wallet's keys from one seed byte: the Kyber pair from the master seed as
// the vault derives it, orba_address and kyber_secret_hex filled; no phrase.
WalletKeys sealer_wallet_keys(std::uint8_t seed_byte);
// The public key behind keys.orba_address.
Bytes wallet_public_key(const WalletKeys& keys);

// The capsule and the sealed payload (both lowercase hex) of `payload` for `public_key`.
struct SealedPayload {
  std::string capsule_hex;
  std::string vault_hex;
};
SealedPayload seal_payload(ByteView public_key, std::string_view payload);

// "{amount}|{random hex}|{blinding}" sealed to `public_key`, with the
// commitment of the amount under the blinding. `prefix` is "pq_orba_" or
// "L2_ORBA_". A compact output is "{amount}|{random hex}" (zero blinding)
// over the noiseless commitment of the amount: valid, and cheap to make and
// to check, for tests that need many outputs.
enum class OutputSize { Real, Compact };
TransactionOutput value_output(ByteView public_key, std::string_view prefix, std::uint64_t amount,
                               OutputSize size = OutputSize::Real);
// A real value output whose memo says `memo_amount` over a commitment to
// `committed` under the memo's blinding.
TransactionOutput value_output_over(ByteView public_key, std::string_view prefix, std::uint64_t memo_amount,
                                    std::uint64_t committed);
// A message or proof memo "0|{random hex}|{tag}:{content}" (tag "MSG" or "POE").
TransactionOutput memo_output(ByteView public_key, std::string_view prefix, std::string_view memo);
// Any payload text sealed as is.
TransactionOutput payload_output(ByteView public_key, std::string_view prefix, std::string_view payload);
// A clear marker output; an amount text in aes_vault is committed under zero
// blinding (without noise).
TransactionOutput clear_output(std::string stealth_address, std::string kyber_capsule, std::string aes_vault);

// A Standard transaction with these outputs, and inputs spending the given
// key images.
Transaction transfer(std::vector<TransactionOutput> outputs, std::vector<std::string> spent_key_images = {},
                     std::string public_key = {});

}  // namespace orbanite::testing
