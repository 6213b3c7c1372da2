#include "operations/pipeline/transfer_build.h"

#include <atomic>
#include <exception>
#include <string_view>

#include "operations/pipeline/decoys.h"
#include "operations/pipeline/marker_address.h"
#include "operations/pipeline/pipeline_texts.h"
#include "operations/pipeline/spend_amounts.h"
#include "operations/pipeline/spend_recipes.h"
#include "operations/pipeline/worker_group.h"
#include "primitives/kyber/kem.h"
#include "primitives/lattice/lattice.h"
#include "primitives/precondition.h"
#include "primitives/signing/signing.h"
#include "wallet/runtime/task_runtime.h"

namespace orbanite::ops {
namespace {

Error job_failure(std::string_view description) { return fail(cpu_thread_error_text(description)); }

std::string key_length_text(std::string_view head, std::size_t size) {
  std::string text(head);
  text += std::to_string(size);
  text += texts::kKeyLengthTail;
  return text;
}

enum class OutputState : std::uint8_t { kPending, kSealed, kFailed };

// Release: the hashing thread that sees kSealed sees the stored output.
void publish(std::vector<std::atomic<OutputState>>& states, std::size_t i, OutputState state) {
  states[i].store(state, std::memory_order_release);
  states[i].notify_all();
}

void publish_if_pending(std::vector<std::atomic<OutputState>>& states, std::size_t i) {
  OutputState pending = OutputState::kPending;
  if (states[i].compare_exchange_strong(pending, OutputState::kFailed, std::memory_order_acq_rel)) {
    states[i].notify_all();
  }
}

TransactionType transfer_kind(const TransferBuildRequest& request) {
  if (request.kind) return *request.kind;
  if (request.htlc_timeout && request.htlc_hash) {
    return HTLCLock{.hash = *request.htlc_hash, .timeout_block = *request.htlc_timeout};
  }
  return Standard{};
}

// What each output carries, in output order: the clear lock outputs first
// (committed under zero blinding), then the recipient's denominations or the
// lead output, then the change. A lead output stands alone, and so does its
// change; so does every part when the request asks for no split.
struct OutputPlan {
  OutputPlan() = default;
  OutputPlan(OutputPlan&&) = default;
  OutputPlan& operator=(OutputPlan&&) = default;
  // The blindings reveal amounts to whoever also sees the commitments.
  ~OutputPlan() {
    for (lattice::LweVector& words : blindings) secure_wipe(words.data(), words.size() * sizeof(std::uint64_t));
  }

  const LeadOutput* lead = nullptr;      // the request's, when it has one
  const MessageLead* message = nullptr;  // the lead, when it is a message
  std::size_t clear_count = 0;
  std::vector<std::uint64_t> paid;      // the recipient's parts, or the lead's amount
  std::vector<std::uint64_t> returned;  // the change's parts
  std::vector<lattice::LweVector> blindings;  // one per sealed output
  TransactionType kind;
  Bytes destination_key;
  Bytes own_key;
  std::string_view paid_prefix;
  std::string_view change_prefix;

  std::size_t output_count() const { return clear_count + paid.size() + returned.size(); }
};

// The amounts, the parts, the blindings and the keys, each checked in turn:
// the first refusal is the build's.
Result<OutputPlan> plan_outputs(const TransferBuildRequest& request) {
  Amount sent = request.amount;
  for (const ClearOutput& clear : request.clear_outputs) {
    const std::optional<Amount> more = sent.checked_add(clear.amount);
    if (!more) return fail(std::string(texts::kTargetOverflow));
    sent = *more;
  }
  const Result<Amount> target = spend_target(sent, request.fee);
  if (!target.ok()) return fail(target.error());
  const std::optional<Amount> change = request.selection.sum().checked_sub(*target);
  if (!change) return fail(transfer_shortfall_text(*target));

  OutputPlan plan;
  const LeadOutput* lead = plan.lead = request.lead ? &*request.lead : nullptr;
  const MessageLead* message = plan.message = lead ? std::get_if<MessageLead>(lead) : nullptr;
  require(!message || request.amount.is_zero(), "a message output carries no value");
  const bool split = request.split_denominations && !lead;
  auto parts_of = [&](Amount amount) {
    if (split) return split_into_denominations(amount);
    return amount.is_zero() ? std::vector<std::uint64_t>{} : std::vector<std::uint64_t>{amount.units()};
  };
  plan.paid = lead ? std::vector<std::uint64_t>{request.amount.units()} : parts_of(request.amount);
  plan.returned = parts_of(*change);
  plan.clear_count = request.clear_outputs.size();
  const std::size_t sealed_count = plan.paid.size() + plan.returned.size();

  // Clear outputs alone need no blinding of their own; with no output at
  // all the balance refuses the transaction.
  if (sealed_count > 0 || plan.clear_count == 0) {
    Result<std::vector<lattice::LweVector>> balanced =
        lattice::balance_output_blindings(request.selection.blindings(), sealed_count);
    if (!balanced.ok()) return job_failure(balanced.error());
    plan.blindings = std::move(balanced).value();
  }

  plan.kind = transfer_kind(request);
  const bool htlc_lock = std::holds_alternative<HTLCLock>(plan.kind.kind());

  Result<Bytes> destination_key =
      message ? Result<Bytes>(message->recipient_key)
              : lead ? Result<Bytes>(Bytes()) : decode_destination_key(request.recipient);
  if (!destination_key.ok()) return fail(destination_key.error());
  plan.destination_key = std::move(destination_key).value();
  plan.paid_prefix = request.to_l2 ? kL2Prefix : htlc_lock ? kHtlcPrefix : kL1Prefix;
  plan.change_prefix = request.from_l2 ? kL2Prefix : kL1Prefix;

  std::optional<Bytes> own_key = decode_own_key(request.own_address);
  if (!own_key) return job_failure(texts::kOwnAddressUnreadable);
  plan.own_key = std::move(*own_key);
  if (!plan.paid.empty() && (!lead || message) && plan.destination_key.size() != kyber::kPublicKeyBytes) {
    return job_failure(key_length_text(texts::kDestinationKeyLengthHead, plan.destination_key.size()));
  }
  if (!plan.returned.empty() && plan.own_key.size() != kyber::kPublicKeyBytes) {
    return job_failure(key_length_text(texts::kOwnKeyLengthHead, plan.own_key.size()));
  }
  return plan;
}

// Output i of the plan: a clear lock output, then the lead output or a
// recipient denomination, then the change.
Expected<TransactionOutput, SealFailure> make_output(const TransferBuildRequest& request, const OutputPlan& plan,
                                                     std::size_t i) {
  if (i < plan.clear_count) {
    const ClearOutput& clear = request.clear_outputs[i];
    TransactionOutput output;
    output.stealth_address = clear.stealth_address;
    output.kyber_capsule = clear.kyber_capsule;
    output.aes_vault = std::to_string(clear.amount.units());
    output.lattice_commitment.t_vector =
        lattice::lwe_commit(clear.amount.units(), lattice::LweVector(lattice::kLweDimension, 0));
    return output;
  }
  const std::size_t j = i - plan.clear_count;  // the sealed output's place, and its blinding's
  const std::vector<std::uint64_t>& paid = plan.paid;
  if (j >= paid.size()) {
    return seal_value_output(Amount::from_units(plan.returned[j - paid.size()]), plan.blindings[j], plan.own_key,
                             plan.change_prefix);
  }
  if (plan.message) {
    return seal_message_output(plan.message->kind, plan.message->content, plan.blindings[j], plan.destination_key,
                               plan.paid_prefix);
  }
  if (plan.lead) {
    return clear_marker_output(std::get<ClearMarkerLead>(*plan.lead).stealth_address, request.amount,
                               plan.blindings[j]);
  }
  return seal_value_output(Amount::from_units(paid[j]), plan.blindings[j], plan.destination_key, plan.paid_prefix);
}

// What the pool before the signatures gives: the signing digest of the
// sealed outputs, and the ring's fresh keys.
struct SealedAndHashed {
  Sha512Digest digest;
  std::vector<std::string> fresh_keys;
};

// Seals every output of `plan` into `transaction` (its kind, fee and output
// count already set) and hashes them, on one pool. Outputs are sealed in any
// order; one thread hashes them in output order as they come in (the digest
// is one long serial hash, so it runs beside the sealing), helping to seal
// when the next one is not taken yet; the ring's `fresh_count` fresh keys,
// which need no digest, fill every thread once the outputs are out.
Result<SealedAndHashed> seal_and_hash(const TransferBuildRequest& request, const OutputPlan& plan,
                                      std::size_t fresh_count, Transaction& transaction) {
  const std::size_t output_count = plan.output_count();
  std::vector<std::string> fresh_keys(fresh_count);
  std::vector<std::optional<SealFailure>> seal_failures(output_count);
  std::vector<std::atomic<OutputState>> states(output_count);
  std::atomic<std::size_t> next_output{0};
  std::atomic<std::size_t> next_fresh{0};
  std::atomic<bool> hasher_taken{false};
  std::atomic<bool> stop{false};
  std::optional<Sha512Digest> digest;

  auto seal = [&](std::size_t i) {
    OutputState state = OutputState::kFailed;
    try {
      if (!stop.load()) {
        Expected<TransactionOutput, SealFailure> sealed = make_output(request, plan, i);
        if (sealed.ok()) {
          transaction.outputs[i] = std::move(sealed).value();
          state = OutputState::kSealed;
        } else {
          seal_failures[i] = sealed.error();
          stop = true;
        }
      }
    } catch (...) {
      stop = true;
      publish(states, i, OutputState::kFailed);
      // No one waits on what is left once this thread is gone.
      for (std::size_t j = 0; j < output_count; ++j) publish_if_pending(states, j);
      throw;
    }
    publish(states, i, state);
  };

  auto hash_outputs = [&] {
    TransactionSigningHasher hasher(transaction.tx_type);
    for (std::size_t i = 0; i < output_count; ++i) {
      for (;;) {
        const OutputState state = states[i].load(std::memory_order_acquire);
        if (state == OutputState::kFailed) return;
        if (state == OutputState::kSealed) break;
        const std::size_t taken = next_output.fetch_add(1);
        if (taken < output_count) {
          seal(taken);
        } else {
          states[i].wait(OutputState::kPending, std::memory_order_acquire);
        }
      }
      hasher.add_output(transaction.outputs[i]);
    }
    digest = std::move(hasher).finish(transaction.fee);
  };

  run_workers(worker_count(request.threads), [&] {
    if (!hasher_taken.exchange(true)) {
      hash_outputs();
    } else {
      for (std::size_t i = next_output.fetch_add(1); i < output_count; i = next_output.fetch_add(1)) seal(i);
    }
    for (std::size_t k = next_fresh.fetch_add(1); k < fresh_keys.size() && !stop.load();
         k = next_fresh.fetch_add(1)) {
      fresh_keys[k] = wots_keygen_random().public_key;
    }
  });

  for (const std::optional<SealFailure>& failure : seal_failures) {
    if (!failure) continue;
    if (*failure == SealFailure::kAes) return fail(seal_failure_text(*failure));
    return job_failure(seal_failure_text(*failure));
  }

  require(digest.has_value(), "every output sealed and hashed");
  return SealedAndHashed{*digest, std::move(fresh_keys)};
}

// Every input, and the transaction's own signature, side by side, over the
// ring the draft becomes with the fresh keys.
void sign_transaction(const TransferBuildRequest& request, RingDraft ring_draft, SealedAndHashed sealed,
                      Transaction& transaction) {
  for (std::string& key : sealed.fresh_keys) ring_draft.offer(std::move(key));
  ring_draft.fill(request.threads);  // only if two fresh keys ever met
  const Ring ring = std::move(ring_draft).shuffle();

  const WotsKeypair& signer = request.signing_key;
  const std::vector<SpendableOutput>& coins = request.selection.coins();
  transaction.inputs.resize(coins.size());
  WotsSignature signature;
  parallel_for_index(coins.size() + 1, request.threads, [&](std::size_t i) {
    if (i == coins.size()) {
      signature = sign_digest(signer, sealed.digest);
    } else {
      transaction.inputs[i] = sign_input(signer, sealed.digest, ring, coins[i], request.kyber_secret_key);
    }
  });
  transaction.wots_signature = std::move(signature);
}

}  // namespace

std::vector<std::uint64_t> split_into_denominations(Amount amount) {
  std::vector<std::uint64_t> parts;
  std::uint64_t rest = amount.units();
  for (std::uint64_t power = kLargestDenomination; power > 0; power /= 10) {
    while (rest >= power) {
      parts.push_back(power);
      rest -= power;
    }
  }
  return parts;
}

Result<Transaction> build_signed_transfer(TransferBuildRequest request) {
  Result<OutputPlan> plan = plan_outputs(request);
  if (!plan.ok()) return fail(plan.error());

  const WotsKeypair& signer = request.signing_key;
  // A request without its burned key is the caller's error, caught before
  // any work is spent on it.
  require(signer.secret_chains.size() == kWotsChainCount && is_wots_public_key_text(signer.public_key),
          "the transfer is signed with the run's burned one-time key");
  Transaction transaction;
  transaction.tx_type = plan->kind;
  transaction.fee = request.fee.units();
  transaction.public_key = signer.public_key;
  transaction.outputs.resize(plan->output_count());

  RingDraft ring_draft(signer.public_key, request.decoys);
  Result<SealedAndHashed> sealed = seal_and_hash(request, *plan, ring_draft.missing(), transaction);
  if (!sealed.ok()) return fail(sealed.error());
  sign_transaction(request, std::move(ring_draft), std::move(sealed).value(), transaction);
  return transaction;
}

Result<Transaction> run_signed_build(TransferBuildRequest request) {
  try {
    return build_signed_transfer(std::move(request));
  } catch (const std::exception& error) {
    return fail(cpu_thread_error_text(error.what()));
  } catch (...) {
    return fail(cpu_thread_error_text("erreur inconnue"));
  }
}

}  // namespace orbanite::ops
