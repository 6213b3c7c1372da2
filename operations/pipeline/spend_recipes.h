// The recipes every spending operation builds its transaction with: the
// destination key, the sealed value output, the signing digest, the ring of
// 64 keys, the signed inputs and the WOTS signature. One implementation, so
// that every kind seals, rings and signs the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "operations/pipeline/spendable_output.h"
#include "primitives/common/amount.h"
#include "primitives/common/bytes.h"
#include "primitives/common/hash.h"
#include "primitives/common/result.h"
#include "primitives/records/transaction.h"
#include "primitives/wots/wots.h"

namespace orbanite::ops {

inline constexpr std::size_t kRingSize = 64;

// The key a destination text names: every "orbanite:", then every
// "L2_ORBA_", "pq_orba_" and "htlc_orba_" removed wherever they stand, the
// rest read as unpadded base64url ("=" padding and non-zero trailing bits
// refused). Not decodable: "Adresse ORBA invalide". The length is the
// caller's to check: only an output sealed to it needs 1,184 bytes.
Result<Bytes> decode_destination_key(std::string_view destination);

// The key a message's destination text names: as decode_destination_key,
// but only "orbanite:", "L2_ORBA_" and "pq_orba_" are removed (an HTLC
// address is no one to write to), and the key must be a 1,184-byte
// Kyber-768 public key, since a memo output is always sealed to it.
// Otherwise "Adresse ORBA invalide".
Result<Bytes> decode_message_destination_key(std::string_view destination);

// The wallet's own key from its bare orba_address (no prefix removal).
std::optional<Bytes> decode_own_key(std::string_view orba_address);

enum class SealFailure {
  kKeyLength,  // the key is not a 1,184-byte Kyber-768 public key
  kKyber,      // the encapsulation drew no random bytes
  kAes,        // the memo could not be encrypted
};
std::string seal_failure_text(SealFailure failure);

// One value output to a Kyber key: a capsule to the key, 32 random bytes r,
// the memo "{amount}|{hex r}|{blinding}" sealed with AES-256-GCM under the
// shared secret (fresh 12-byte nonce first), the commitment of the amount
// under the blinding, and the address `prefix` + the hex of r's first 8
// bytes. The blinding holds 1,024 words (precondition). Thread-safe: every
// draw comes from the calling thread's secure generator.
Expected<TransactionOutput, SealFailure> seal_value_output(Amount amount, std::span<const std::uint64_t> blinding,
                                                           ByteView recipient_key, std::string_view prefix);

// The output of an encrypted message or document proof: as a value output,
// but the sealed text is the memo "0|{hex r}|{kind}:{content}" and the
// commitment is that of 0 under the blinding. Thread-safe likewise.
Expected<TransactionOutput, SealFailure> seal_message_output(std::string_view kind, std::string_view content,
                                                             std::span<const std::uint64_t> blinding,
                                                             ByteView recipient_key, std::string_view prefix);

// A marker output whose amount stands in clear: the marker text as its
// address, 64 hex digits of 32 fresh random bytes as its capsule (nothing is
// sealed), the amount as a decimal in aes_vault, and the commitment of the
// amount under the blinding (1,024 words, precondition).
TransactionOutput clear_marker_output(std::string_view stealth_address, Amount amount,
                                      std::span<const std::uint64_t> blinding);

// The ring every input of one transaction shares: 64 distinct key texts,
// the signer's among them at signer_position.
struct Ring {
  std::vector<std::string> keys;
  std::size_t signer_position = 0;
};

// The ring in the making: the signer's key first, then each decoy in answer
// order unless already held, until 64 keys; fresh keys fill the rest.
class RingDraft {
 public:
  RingDraft(std::string_view signer_key, std::span<const std::string> decoys);

  // Keys still needed to make 64.
  std::size_t missing() const { return kRingSize - keys_.size(); }
  // Adds a fresh key unless the ring is full or already holds it.
  void offer(std::string key);
  // Fills what is missing with the public keys of fresh random key pairs.
  void fill(unsigned threads = 0);
  // Shuffles the full ring uniformly (Fisher-Yates, secure generator) and
  // finds the signer. Precondition: nothing missing.
  Ring shuffle() &&;

 private:
  std::string signer_key_;
  std::vector<std::string> keys_;
};

// The input spending one coin: the ring signature of the digest over `ring`
// with the coin's key image (its capsule text, then the wallet's Kyber secret
// key), a copy of its commitment, and its source height. The signer's public
// key must sit at ring.signer_position (precondition).
TransactionInput sign_input(const WotsKeypair& signer, const Sha512Digest& digest, const Ring& ring,
                            const SpendableOutput& coin, ByteView kyber_secret_key);


// The transaction's own WOTS signature of the digest.
WotsSignature sign_digest(const WotsKeypair& signer, const Sha512Digest& digest);

}  // namespace orbanite::ops
