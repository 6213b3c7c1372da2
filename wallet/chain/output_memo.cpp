/*
 * Decides whether the amount a decrypted payload claims is backed by the lattice commitment of its
 * output. The payload text is split into an amount and blinding words, the commitment is read from
 * the entry's JSON, and the two are tested against each other. A payload claiming no amount passes
 * before any commitment is read. Verdicts are kept in two digest sets shared through the
 * process-wide block cache, with a lock because scan threads ask in parallel.
 */
#include "wallet/chain/output_memo.h"

#include "primitives/json/reader.h"
#include "primitives/records/transaction_output.h"
#include "wallet/chain/block_cache.h"
#include "wallet/chain/output_open.h"

namespace orbanite {

std::optional<OutputMemo> read_output_memo(std::string_view payload) {
  const std::size_t first_bar = payload.find('|');
  if (first_bar == std::string_view::npos) return std::nullopt;
  const std::optional<std::uint64_t> amount = parse_amount_text(payload.substr(0, first_bar));
  if (!amount || *amount == 0) return std::nullopt;

  OutputMemo memo{Amount::from_units(*amount), {}};
  const std::string_view rest = payload.substr(first_bar + 1);
  const std::size_t second_bar = rest.find('|');
  // Exactly two bars are needed: in "5|a|b|c" the third bar makes this false, so the amount 5 is
  // kept with all-zero blinding.
  const bool three_fields = second_bar != std::string_view::npos &&
                            rest.find('|', second_bar + 1) == std::string_view::npos;
  if (three_fields) {
    Result<std::vector<std::uint64_t>> words = json::read_u64_list(rest.substr(second_bar + 1));
    if (words.ok()) {
      // A list that reads but has the wrong length rejects the whole payload, while a last field
      // that is no list at all falls through to zero blinding.
      if (words->size() != lattice::kLweDimension) return std::nullopt;
      memo.blinding = std::move(words).value();
      return memo;
    }
  }
  memo.blinding.assign(lattice::kLweDimension, 0);
  return memo;
}

std::optional<std::vector<std::uint64_t>> output_commitment(const BlockEntry& entry, std::size_t index) {
  const json::Value* transaction = entry.json().find("transaction");
  const json::Value* outputs = transaction ? transaction->find("outputs") : nullptr;
  if (!outputs || !outputs->is_array() || index >= outputs->elements().size()) return std::nullopt;
  const json::Value* commitment = outputs->elements()[index].find("lattice_commitment");
  if (!commitment) return std::nullopt;
  auto read = LWECommitment::from_json_value(*commitment);
  if (!read) return std::nullopt;
  return std::move(read->t_vector);
}

std::optional<std::vector<std::uint64_t>> output_commitment(const BlockEntry& entry, const OutputView& output) {
  // The index comes from pointer distance, so `output` must be an element of this entry's own
  // outputs(), never a copy, and outputs() must keep the order of the JSON array.
  return output_commitment(entry, static_cast<std::size_t>(&output - entry.outputs().data()));
}

namespace {

// A payload that claims no amount (a message, a document proof) claims
// nothing a commitment could back or refute.
bool claims_an_amount(std::string_view payload) {
  const std::optional<std::uint64_t> claimed = payload_amount(payload);
  return claimed && *claimed != 0;
}

bool commits_to_memo(const std::vector<std::uint64_t>& commitment, std::string_view payload) {
  const std::optional<OutputMemo> memo = read_output_memo(payload);
  return memo && lattice::lwe_commits_to(commitment, memo->amount.units(), memo->blinding);
}

}  // namespace

bool commitment_backs_payload(const BlockEntry& entry, const OutputView& output, std::string_view payload) {
  if (!claims_an_amount(payload)) return true;
  const std::optional<std::vector<std::uint64_t>> commitment = output_commitment(entry, output);
  return commitment && commits_to_memo(*commitment, payload);
}

bool PayloadChecks::backs(const BlockEntry& entry, const OutputView& output, std::string_view payload) {
  if (!claims_an_amount(payload)) return true;
  const std::optional<std::vector<std::uint64_t>> commitment = output_commitment(entry, output);
  // Returned before the memo is touched, so a missing or unreadable commitment is never recorded
  // as a refusal.
  if (!commitment) return false;
  // The word count first, so no commitment and payload run into another pair.
  const std::uint64_t count = commitment->size();
  const ByteView words(reinterpret_cast<const std::uint8_t*>(commitment->data()), count * sizeof(std::uint64_t));
  const Sha256Digest key =
      sha256({ByteView(reinterpret_cast<const std::uint8_t*>(&count), sizeof count), words, as_bytes(payload)});
  {
    std::lock_guard guard(lock_);
    if (backed_.contains(key)) return true;
    if (refused_.contains(key)) return false;
  }
  // Runs with the lock released, so slow lattice checks don't hold up other threads. Two threads
  // may both compute the same pair, which is harmless: they reach the same verdict and the second
  // insert changes nothing.
  const bool backed = commits_to_memo(*commitment, payload);
  std::lock_guard guard(lock_);
  (backed ? backed_ : refused_).insert(key);
  return backed;
}

bool payload_backed(const BlockEntry& entry, const OutputView& output, std::string_view payload) {
  return BLOCK_CACHE().payload_checks.backs(entry, output, payload);
}

}  // namespace orbanite
