#include "operations/transfer/transfer_build.h"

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

// The blindings reveal amounts to whoever also sees the commitments.
struct WipeOnExit {
  std::vector<lattice::LweVector>& vectors;
  ~WipeOnExit() {
    for (lattice::LweVector& words : vectors) secure_wipe(words.data(), words.size() * sizeof(std::uint64_t));
  }
};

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
  std::vector<lattice::LweVector> blindings;
  const WipeOnExit wipe_outputs{blindings};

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

  // The clear lock outputs first (committed under zero blinding), then the
  // recipient's denominations or the lead output, then the change. A lead
  // output stands alone, and so does its change; so does every part when the
  // request asks for no split.
  const LeadOutput* lead = request.lead ? &*request.lead : nullptr;
  const MessageLead* message = lead ? std::get_if<MessageLead>(lead) : nullptr;
  require(!message || request.amount.is_zero(), "a message output carries no value");
  const bool split = request.split_denominations && !lead;
  auto parts_of = [&](Amount amount) {
    if (split) return split_into_denominations(amount);
    return amount.is_zero() ? std::vector<std::uint64_t>{} : std::vector<std::uint64_t>{amount.units()};
  };
  const std::vector<std::uint64_t> paid =
      lead ? std::vector<std::uint64_t>{request.amount.units()} : parts_of(request.amount);
  const std::vector<std::uint64_t> returned = parts_of(*change);
  const std::size_t clear_count = request.clear_outputs.size();
  const std::size_t sealed_count = paid.size() + returned.size();
  const std::size_t output_count = clear_count + sealed_count;

  // Clear outputs alone need no blinding of their own; with no output at
  // all the balance refuses the transaction.
  if (sealed_count > 0 || clear_count == 0) {
    Result<std::vector<lattice::LweVector>> balanced =
        lattice::balance_output_blindings(request.selection.blindings(), sealed_count);
    if (!balanced.ok()) return job_failure(balanced.error());
    blindings = std::move(balanced).value();
  }

  Transaction transaction;
  transaction.tx_type = transfer_kind(request);
  const bool htlc_lock = std::holds_alternative<HTLCLock>(transaction.tx_type.kind());

  const Result<Bytes> destination_key =
      message ? Result<Bytes>(message->recipient_key)
              : lead ? Result<Bytes>(Bytes()) : decode_destination_key(request.recipient);
  if (!destination_key.ok()) return fail(destination_key.error());
  const std::string_view paid_prefix = request.to_l2 ? kL2Prefix : htlc_lock ? kHtlcPrefix : kL1Prefix;
  const std::string_view change_prefix = request.from_l2 ? kL2Prefix : kL1Prefix;

  const std::optional<Bytes> own_key = decode_own_key(request.own_address);
  if (!own_key) return job_failure(texts::kOwnAddressUnreadable);
  if (!paid.empty() && (!lead || message) && destination_key->size() != kyber::kPublicKeyBytes) {
    return job_failure(key_length_text(texts::kDestinationKeyLengthHead, destination_key->size()));
  }
  if (!returned.empty() && own_key->size() != kyber::kPublicKeyBytes) {
    return job_failure(key_length_text(texts::kOwnKeyLengthHead, own_key->size()));
  }

  const WotsKeypair& signer = request.signing_key;
  // A request without its burned key is the caller's error, caught before
  // any work is spent on it.
  require(signer.secret_chains.size() == kWotsChainCount && is_wots_public_key_text(signer.public_key),
          "the transfer is signed with the run's burned one-time key");
  transaction.fee = request.fee.units();
  transaction.public_key = signer.public_key;
  transaction.outputs.resize(output_count);

  // One pool for all the work before the signatures. Outputs are sealed in
  // any order; one thread hashes them in output order as they come in (the
  // digest is one long serial hash, so it runs beside the sealing), helping
  // to seal when the next one is not taken yet; the ring's fresh keys, which
  // need no digest, fill every thread once the outputs are out.
  RingDraft ring_draft(signer.public_key, request.decoys);
  std::vector<std::string> fresh_keys(ring_draft.missing());
  std::vector<std::optional<SealFailure>> seal_failures(output_count);
  std::vector<std::atomic<OutputState>> states(output_count);
  std::atomic<std::size_t> next_output{0};
  std::atomic<std::size_t> next_fresh{0};
  std::atomic<bool> hasher_taken{false};
  std::atomic<bool> stop{false};
  std::optional<Sha512Digest> digest;

  // Sealed output j (after the clear ones): the lead output or a recipient
  // denomination, then the change.
  auto seal_output_at = [&](std::size_t i) -> Expected<TransactionOutput, SealFailure> {
    if (i >= paid.size()) {
      return seal_value_output(Amount::from_units(returned[i - paid.size()]), blindings[i], *own_key, change_prefix);
    }
    if (message) {
      return seal_message_output(message->kind, message->content, blindings[i], *destination_key, paid_prefix);
    }
    if (lead) return clear_marker_output(std::get<ClearMarkerLead>(*lead).stealth_address, request.amount, blindings[i]);
    return seal_value_output(Amount::from_units(paid[i]), blindings[i], *destination_key, paid_prefix);
  };

  auto seal = [&](std::size_t i) {
    OutputState state = OutputState::kFailed;
    try {
      if (!stop.load() && i < clear_count) {
        const ClearOutput& clear = request.clear_outputs[i];
        TransactionOutput& output = transaction.outputs[i];
        output.stealth_address = clear.stealth_address;
        output.kyber_capsule = clear.kyber_capsule;
        output.aes_vault = std::to_string(clear.amount.units());
        output.lattice_commitment.t_vector =
            lattice::lwe_commit(clear.amount.units(), lattice::LweVector(lattice::kLweDimension, 0));
        state = OutputState::kSealed;
      } else if (!stop.load()) {
        Expected<TransactionOutput, SealFailure> sealed = seal_output_at(i - clear_count);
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

  for (std::string& key : fresh_keys) ring_draft.offer(std::move(key));
  ring_draft.fill(request.threads);  // only if two fresh keys ever met
  const Ring ring = std::move(ring_draft).shuffle();

  // Every input, and the transaction's own signature, side by side.
  const std::vector<SpendableOutput>& coins = request.selection.coins();
  transaction.inputs.resize(coins.size());
  WotsSignature signature;
  parallel_for_index(coins.size() + 1, request.threads, [&](std::size_t i) {
    if (i == coins.size()) {
      signature = sign_digest(signer, *digest);
    } else {
      transaction.inputs[i] = sign_input(signer, *digest, ring, coins[i], request.kyber_secret_key);
    }
  });
  transaction.wots_signature = std::move(signature);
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
