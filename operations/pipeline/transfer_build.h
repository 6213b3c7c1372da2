// The transfer's build and signature: from the selected coins to a complete,
// signed Transaction, on one job of the blocking pool. No I/O.
//
// The one-time key arrives already burned by the wallet's key cursor (its
// index file and used-key entry are written before anything is signed); the
// build signs with it and never derives a key of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "operations/pipeline/spend_amounts.h"
#include "operations/pipeline/spendable_output.h"
#include "primitives/common/amount.h"
#include "primitives/common/bytes.h"
#include "primitives/common/result.h"
#include "primitives/records/transaction.h"
#include "primitives/wots/wots.h"

namespace orbanite::ops {

// Powers of ten from 10^13 down to 1, each as many times as it fits, in
// descending order: 1,234 gives 1000, 100, 100, 10, 10, 10, 1, 1, 1, 1.
std::vector<std::uint64_t> split_into_denominations(Amount amount);

// The one output an operation other than the plain transfer puts first,
// in place of the recipient's denominations. Its change then comes back in
// one output, not split.
//
// A marker output paying `amount` of the request in clear (the lottery's
// reserve).
struct ClearMarkerLead {
  std::string stealth_address;
};
// An encrypted message or document proof of amount 0 (the request's amount
// is 0), sealed to `recipient_key` (1,184 bytes) with the recipient prefix.
struct MessageLead {
  Bytes recipient_key;
  std::string kind;  // "MSG" or "POE"
  std::string content;
};
using LeadOutput = std::variant<ClearMarkerLead, MessageLead>;

// A lock output the node reads as it stands (a bridge deposit, a sequencer
// bond): its two marker texts, and its amount written in the clear in
// aes_vault and committed under 1,024 zero words.
struct ClearOutput {
  std::string stealth_address;
  std::string kyber_capsule;
  Amount amount;
};

// Everything the job needs, moved into it.
struct TransferBuildRequest {
  std::string recipient;    // destination text, ONS names already resolved
  std::string own_address;  // the wallet's orba_address (bare base64url key)
  Amount amount;
  Amount fee;
  CoinSelection selection;           // the coins, their blindings and their sum
  std::vector<std::string> decoys;   // the node's decoys, already read (read_decoys)
  SecretBytes kyber_secret_key;      // possibly empty
  WotsKeypair signing_key;           // the run's burned one-time key
  std::optional<std::uint64_t> htlc_timeout;
  std::optional<std::string> htlc_hash;  // with the timeout: an HTLCLock
  bool to_l2 = false;    // recipient outputs to L2_ORBA_
  bool from_l2 = false;  // change outputs to L2_ORBA_
  // The kinds that are neither Standard nor an HTLC lock (the L2 locks and
  // the bond withdrawal); replaces the kind the two fields above give.
  std::optional<TransactionType> kind;
  // Placed before every sealed output, in this order; their amounts join
  // the target (amount + their sum + fee) and their zero blindings take no
  // part in the balance of the sealed outputs' blindings.
  std::vector<ClearOutput> clear_outputs;
  // false: the amount and the change each in one output, not split into
  // denominations.
  bool split_denominations = true;
  unsigned threads = 0;  // 0: every core
  // The lead output of an operation other than the plain transfer; the
  // recipient text is then not read.
  std::optional<LeadOutput> lead;
};

// The signed transaction, or the text that ends the transfer: the overflow
// and shortfall texts, "Adresse ORBA invalide", "Erreur AES", or
// "Erreur du thread CPU : {}" for a key of the wrong length, an unreadable
// own address, a transaction without outputs or an unusable blinding.
//
// The work (sealing every output, the ring's fresh keys, the signatures) is
// spread over request.threads threads; the result is valid whatever their
// number, and its shape (outputs, order, ring) does not depend on it.
Result<Transaction> build_signed_transfer(TransferBuildRequest request);

// build_signed_transfer with whatever it throws (a broken precondition on a
// worker) turned into "Erreur du thread CPU : {}", so a task never ends on
// an exception.
Result<Transaction> run_signed_build(TransferBuildRequest request);

}  // namespace orbanite::ops
