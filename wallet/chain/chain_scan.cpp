#include "wallet/chain/chain_scan.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "primitives/common/encoding.h"
#include "primitives/wots/wots.h"
#include "wallet/chain/output_memo.h"
#include "wallet/chain/output_open.h"
#include "primitives/common/parallel_for.h"

namespace orbanite {
namespace {

void absorb_entry(const json::Value& entry, std::uint64_t height, bool is_l2, std::uint64_t micro_index,
                  bool full_mode, WalletCache& cache, bool& changed) {
  // L2 entries are measured by micro index and the others by height. With last_scanned_height 10
  // and last_scanned_micro_index 3, an L2 entry at height 10 with micro index 4 is newer, while an
  // L1 entry at height 10 is not.
  const bool newer = is_l2 ? micro_index > cache.last_scanned_micro_index : height > cache.last_scanned_height;
  if (!full_mode && height != 0 && !newer) return;
  const json::Value* transaction = entry.find("transaction");
  if (!transaction) return;
  if (const json::Value* inputs = transaction->find("inputs"); inputs && inputs->is_array()) {
    for (const json::Value& input : inputs->elements()) {
      const json::Value* ring = input.find("mpc_ring");
      if (!ring || !ring->is_object()) continue;
      const json::Value* image = ring->find("key_image");
      if (!image || !image->is_string()) continue;
      cache.known_spent_key_images.emplace(image->text());
      changed = true;
    }
  }
  if (const json::Value* key = transaction->find("public_key"); key && key->is_string()) {
    cache.known_used_wots_pubkeys.emplace(key->text());
    changed = true;
  }
}

// Newer entries alone cannot refill a set that is empty although blocks were scanned, so this asks
// for every entry again.
bool full_mode(const WalletCache& cache) {
  return cache.last_scanned_height != 0 &&
         (cache.known_spent_key_images.empty() || cache.known_used_wots_pubkeys.empty());
}

}  // namespace

void absorb_block_spends(const ChainView& view, WalletCache& cache, bool& changed) {
  // Decided once, before the pass: the first texts absorbed fill the sets, and asking again for
  // each entry would end full mode with older entries still unread.
  const bool full = full_mode(cache);
  // The positions are read as they stand before the pass: absorbing changes
  // only the sets.
  view.for_each([&](const BlockEntry& entry) {
    absorb_entry(entry.json(), entry.height(), entry.is_l2(), entry.micro_index(), full, cache, changed);
  });
}

void absorb_block_spends(std::span<const json::Value> entries, WalletCache& cache, bool& changed) {
  const bool full = full_mode(cache);
  for (const json::Value& entry : entries)
    absorb_entry(entry, read_entry_u64(entry, "height"), read_entry_is_l2(entry), read_entry_u64(entry, "micro_index"),
                 full, cache, changed);
}

std::uint32_t next_unused_wots_index(const WalletCache& cache, std::string_view master_seed_hex,
                                     std::uint32_t start) {
  auto seed = hex_decode_secret(master_seed_hex);
  if (!seed || seed->size() < 32) return start;
  const ByteView key_seed = seed->view().first(32);
  for (std::uint32_t index = start;; ++index) {
    const WotsKeypair pair = wots_keygen_from_seed(key_seed, index);
    if (!cache.known_used_wots_pubkeys.contains(pair.public_key)) return index;
    // Leaves before ++index could wrap to 0 and start the search over.
    if (index == UINT32_MAX) return index;
  }
}

void scan_wallet_outputs(const ChainView& view, ByteView secret_key, WalletCache& cache, bool& changed,
                         const ScanVisitor& visit, unsigned threads) {
  // The trial opens first, over the cores: every addressed output of the
  // entries the cache does not cover. Beside them, the check of each payload
  // the cache holds for an output of a covered entry: one stored before the
  // scan checked what it opens may claim what its commitment does not back.
  std::vector<const OutputView*> trials;
  std::vector<const BlockEntry*> trial_entries;
  struct CoveredPayload {
    const BlockEntry* entry;
    const OutputView* output;
    const std::string* payload;
  };
  std::vector<CoveredPayload> covered_payloads;
  view.for_each([&](const BlockEntry& entry) {
    if (!entry.transaction_reads()) return;
    const bool covered = is_covered(cache, entry.is_l2(), entry.position());
    for (const OutputView& output : entry.outputs()) {
      if (!has_address_prefix(output.stealth_address)) continue;
      if (covered) {
        const auto found = cache.my_decrypted_payloads.find(output.kyber_capsule);
        if (found != cache.my_decrypted_payloads.end()) covered_payloads.push_back({&entry, &output, &found->second});
        continue;
      }
      trials.push_back(&output);
      trial_entries.push_back(&entry);
    }
  });
  std::vector<std::optional<std::string>> opened(trials.size());
  const std::size_t groups = (trials.size() + kTrialGroup - 1) / kTrialGroup;
  const std::size_t covered_groups = (covered_payloads.size() + kTrialGroup - 1) / kTrialGroup;
  std::vector<char> backed(covered_payloads.size(), 0);
  parallel_for(
      groups + covered_groups,
      [&](std::size_t group) {
        if (group >= groups) {
          const std::size_t first = (group - groups) * kTrialGroup;
          for (std::size_t i = first; i < std::min(first + kTrialGroup, covered_payloads.size()); ++i) {
            const CoveredPayload& met = covered_payloads[i];
            backed[i] = payload_backed(*met.entry, *met.output, *met.payload);
          }
          return;
        }
        const std::size_t first = group * kTrialGroup;
        const std::size_t count = std::min(kTrialGroup, trials.size() - first);
        open_sealed_outputs(std::span(trials).subspan(first, count), secret_key,
                            std::span(opened).subspan(first, count));
        // An amount its commitment does not back makes the output no one's:
        // never stored, so checked once.
        for (std::size_t i = first; i < first + count; ++i)
          if (opened[i] && !payload_backed(*trial_entries[i], *trials[i], *opened[i])) opened[i].reset();
      },
      threads);

  // Then the pass itself, in list order, storing each payload as it comes.
  std::uint64_t high_l1 = cache.last_scanned_height;
  std::uint64_t high_micro = cache.last_scanned_micro_index;
  std::size_t next_trial = 0;
  std::size_t next_covered = 0;
  // Capsules whose payload this pass stored: a covered output of the same
  // capsule met after it is checked again, against what the map now holds.
  TextSet stored_now;
  view.for_each([&](const BlockEntry& entry) {
    if (entry.is_l2()) {
      high_micro = std::max(high_micro, entry.micro_index());
    } else {
      high_l1 = std::max(high_l1, entry.height());
    }
    if (!entry.transaction_reads()) return;
    const bool covered = is_covered(cache, entry.is_l2(), entry.position());
    for (const OutputView& output : entry.outputs()) {
      const std::string* payload = nullptr;
      if (has_address_prefix(output.stealth_address)) {
        if (covered) {
          // A payload that fails is left in the map (another output may
          // share its capsule) but reaches no visitor.
          const auto found = cache.my_decrypted_payloads.find(output.kyber_capsule);
          if (found != cache.my_decrypted_payloads.end()) {
            const bool checked_before = next_covered < covered_payloads.size() &&
                                        covered_payloads[next_covered].output == &output;
            const bool ok = checked_before && !stored_now.contains(output.kyber_capsule)
                                ? backed[next_covered] != 0
                                : payload_backed(entry, output, found->second);
            if (checked_before) ++next_covered;
            if (ok) payload = &found->second;
          }
        } else {
          std::optional<std::string>& result = opened[next_trial++];
          if (result) {
            if (entry.position() != 0) {
              auto [stored, inserted] =
                  cache.my_decrypted_payloads.insert_or_assign(std::string(output.kyber_capsule), *result);
              changed = true;
              stored_now.emplace(output.kyber_capsule);
              payload = &stored->second;
            } else {
              payload = &*result;
            }
          }
        }
      }
      visit(entry, output, payload);
    }
  });
  if (high_l1 > cache.last_scanned_height) {
    cache.last_scanned_height = high_l1;
    changed = true;
  }
  if (high_micro > cache.last_scanned_micro_index) {
    cache.last_scanned_micro_index = high_micro;
    changed = true;
  }
}

}  // namespace orbanite
