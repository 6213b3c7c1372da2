// The two signing digests: of a transaction, over its signing text (its kind,
// its outputs and its fee in a fixed text form), and of a name-service
// request, over its members as bytes. Every character of the signing text
// counts: the node recomputes it the same way.
#pragma once

#include <memory>
#include <string>

#include "primitives/common/hash.h"
#include "primitives/records/transaction.h"
#include "primitives/records/wallet_records.h"

namespace orbanite {

// kind ‖ outputs ‖ fee, nothing between them, e.g. "Coinbase[]0". Invalid
// UTF-8 in a text member is written as U+FFFD, one per maximal ill-formed
// subsequence, so every byte string has exactly one text form.
std::string transaction_signing_text(const Transaction& transaction);

// SHA-512 of the signing text, streamed: the text of a real transfer runs to
// tens of kilobytes.
Sha512Digest transaction_signing_hash(const Transaction& transaction);

// The same digest taken piece by piece: the kind, then each output in order
// as the builder finishes it, then the fee. Hashing can then run beside the
// sealing of the later outputs. Gives exactly transaction_signing_hash.
class TransactionSigningHasher {
 public:
  explicit TransactionSigningHasher(const TransactionType& kind);
  ~TransactionSigningHasher();
  TransactionSigningHasher(const TransactionSigningHasher&) = delete;
  TransactionSigningHasher& operator=(const TransactionSigningHasher&) = delete;

  void add_output(const TransactionOutput& output);
  Sha512Digest finish(std::uint64_t fee) &&;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// SHA-512 of account_address, sender_pubkey, next_pubkey, the action byte,
// domain_name, record_data, amount and fee (8 bytes each, big-endian); the
// signature member is not covered.
Sha512Digest l2_record_digest(const OnsRequest& request);

}  // namespace orbanite
