// The balance, inbox and history passes over the chain view.
#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "primitives/common/amount.h"
#include "primitives/common/encoding.h"
#include "wallet/chain/block_cache.h"
#include "wallet/chain/chain_scan.h"
#include "wallet/chain/output_open.h"
#include "wallet/chain/owned_output.h"
#include "wallet/files/wallet_cache_file.h"
#include "wallet/tasks/date_text.h"
#include "wallet/tasks/scan_tasks.h"

namespace orbanite {
namespace {

// The balances pass sums whole flames and leaves the division to its caller. The history divides
// by this output by output, so 2500000000 flames add 2.5 to a line.
constexpr double kFlamesPerOrba = 1e9;

// Hex that does not decode gives an empty key, not an error: the passes have no failure path for
// it and carry on with the empty key.
SecretBytes secret_key_of(const WalletKeys& keys) {
  auto key = hex_decode_secret(keys.kyber_secret_hex);
  return key ? std::move(*key) : SecretBytes();
}

// The scan cache of one pass: loaded at its start, saved (merged with what
// other scans saved meanwhile) at its end when the pass changed it.
struct PassCache {
  // Loading is handed `stamp` while `cache` is being initialised. Members are built in the order
  // they are declared, so `stamp` must stay declared before `cache`.
  explicit PassCache(std::string_view wallet) : wallet(wallet), cache(load_wallet_cache(wallet, stamp)) {}
  // Hands the cache over: the pass reads it no more.
  void save_if_changed() {
    // An unchanged cache is not written. The save's result is dropped, so a failed save does not
    // alter what the pass returns. `changed` stays set and `cache` is moved from, so call this
    // once, at the end.
    if (changed) (void)save_wallet_cache_merged(wallet, std::move(cache), &stamp);
  }
  // A view only: the caller's wallet name must outlive the pass, because the save uses it again.
  std::string_view wallet;
  WalletCacheStamp stamp;
  WalletCache cache;
  bool changed = false;
};

}  // namespace

// Adds up what the wallet can spend at `chain_height`, one sum per ledger. Known spends are
// brought up to date first, then the scan offers outputs to the callback, which keeps those that
// `spendable` accepts.
WalletBalances balances_from_chain(std::string_view wallet, const ChainView& view, std::uint64_t chain_height,
                                   const WalletKeys& keys) {
  const SecretBytes secret_key = secret_key_of(keys);
  PassCache pass(wallet);
  WalletCache& cache = pass.cache;
  bool& changed = pass.changed;
  // Must come before the scan: the callback judges outputs against this spent set, and an output
  // whose spend lies in this same view would otherwise still be counted.
  absorb_block_spends(view, cache, changed);
  const TextSet& spent = cache.known_spent_key_images;  // the scan adds payloads, never spends
  const WalletOutputs outputs(keys.orba_address, secret_key, spent);
  WalletBalances sums;
  scan_wallet_outputs(view, secret_key, cache, changed,
                      [&](const BlockEntry& entry, const OutputView& output, const std::string* payload) {
                        const std::optional<OwnedOutput> owned = outputs.spendable(entry, output, payload, chain_height);
                        if (!owned) return;
                        std::uint64_t& sum = owned->ledger == Ledger::kL2 ? sums.l2_flames : sums.l1_flames;
                        // Saturating, so a sum too large to hold stays at the ceiling and does not
                        // wrap round to a small balance.
                        sum = Amount::from_units(sum).saturating_add(Amount::from_units(owned->amount)).units();
                      });
  // Moves the cache away, and with it the set that `spent` refers to. Nothing may ask `outputs`
  // about spends after this line.
  pass.save_if_changed();
  return sums;
}

// Collects the memos found in opened payloads. It absorbs no spends and takes no chain height,
// because a message is listed whether or not its output is spent or mature.
std::vector<InboxItem> inbox_from_chain(std::string_view wallet, const ChainView& view, const WalletKeys& keys) {
  const SecretBytes secret_key = secret_key_of(keys);
  PassCache pass(wallet);
  WalletCache& cache = pass.cache;
  bool& changed = pass.changed;
  std::vector<InboxItem> items;
  scan_wallet_outputs(view, secret_key, cache, changed,
                      [&](const BlockEntry& entry, const OutputView& output, const std::string* payload) {
                        if (!payload) return;
                        // "0|{random}|{tag}:{content}", the memo possibly holding "|" itself.
                        const std::string_view text = *payload;
                        const std::size_t first_bar = text.find('|');
                        // The first field must be exactly "0". With "0|a1b2|MSG:salut|toi" the
                        // bars are found at 1 and 6, the memo is "MSG:salut|toi" and the content
                        // "salut|toi": later bars stay in the text.
                        if (first_bar == std::string_view::npos || text.substr(0, first_bar) != "0") return;
                        const std::size_t second_bar = text.find('|', first_bar + 1);
                        if (second_bar == std::string_view::npos) return;
                        const std::string_view memo = text.substr(second_bar + 1);
                        std::string_view kind;
                        // Tags are matched with their case and colon; memos with another tag, or
                        // none, are not listed. Both tags are four characters long, which the
                        // `substr(4)` below relies on.
                        if (memo.starts_with("MSG:")) kind = "MSG";
                        else if (memo.starts_with("POE:")) kind = "POE";
                        else return;
                        // The block label follows the entry, the network follows the output's
                        // address. An output with an L2 address in an L1 block therefore reads
                        // "Bloc #..." with network "L2".
                        items.push_back(InboxItem{
                            block_label_text(entry.is_l2(), entry.micro_index(), entry.height()),
                            output.stealth_address.starts_with(kL2AddressPrefix) ? "L2" : "L1",
                            std::string(kind), std::string(memo.substr(4)), block_date_text(entry.timestamp()),
                            entry.timestamp()});
                      });
  pass.save_if_changed();
  // Newest first; items with equal timestamps keep the order in which the scan delivered them.
  std::stable_sort(items.begin(), items.end(),
                   [](const InboxItem& a, const InboxItem& b) { return a.timestamp > b.timestamp; });
  return items;
}

// Turns the wallet's mature outputs into history lines, spent ones included. Outputs that share
// network, block label and text label are summed into one line.
std::vector<HistoryEntry> history_from_blocks(std::string_view wallet, const ChainView& view, std::uint64_t tip,
                                              const WalletKeys& keys) {
  const SecretBytes secret_key = secret_key_of(keys);
  PassCache pass(wallet);
  WalletCache& cache = pass.cache;
  bool& changed = pass.changed;
  absorb_block_spends(view, cache, changed);
  const TextSet& spent = cache.known_spent_key_images;  // the scan adds payloads, never spends
  const WalletOutputs outputs(keys.orba_address, secret_key, spent);
  // Lines in the order they were first made; the grouping leaves the order
  // of equal timestamps open.
  std::vector<HistoryEntry> lines;
  // Holds indexes, not pointers, because `lines` may move its elements as it grows. The indexes
  // stop matching once the lines are sorted.
  std::unordered_map<std::string, std::size_t> line_of_key;
  scan_wallet_outputs(view, secret_key, cache, changed,
                      [&](const BlockEntry& entry, const OutputView& output, const std::string* payload) {
                        if (!is_mature(entry, output, tip)) return;
                        // `owned` rather than the balances' `spendable`: a spent output still gets
                        // a line, marked "(Dépensé)" below.
                        const std::optional<OwnedOutput> owned = outputs.owned(entry, output, payload);
                        if (!owned) return;
                        std::string_view kind;
                        // There is no default case: a new form needs its own, or `kind` stays
                        // empty and the label begins with a space.
                        switch (owned->form) {
                          case OwnedForm::kJackpot: kind = "Jackpot gagné ! 🎰"; break;
                          case OwnedForm::kBare: kind = "Swap Atomique Réclamé ⚡"; break;
                          case OwnedForm::kCoinbase:
                            kind = output.kyber_capsule.starts_with("SHARE_") ? "Part de minage (P2Pool) ⛏"
                                                                               : "Récompense bloc + Frais ⛏";
                            break;
                          case OwnedForm::kSealed:
                            // The order matters: a micro coinbase is named as sequencer fees
                            // before the ledgers are compared. After that, an L2 output carried by
                            // an entry that is not L2 is a bridge deposit, and the rest are
                            // transfers.
                            if (entry.micro_coinbase()) kind = "Frais Séquenceur ⚡";
                            else if (owned->ledger == Ledger::kL2 && !entry.is_l2()) kind = "Dépôt (Bridge L1 ➡ L2) 🌉";
                            else kind = "Transfert";
                            break;
                        }
                        const double orba = static_cast<double>(owned->amount) / kFlamesPerOrba;
                        // An output of amount zero makes no line.
                        if (!(orba > 0.0)) return;
                        const bool is_spent = outputs.spent(*owned);
                        const std::string network = owned->ledger == Ledger::kL2 ? "L2" : "L1";
                        std::string block_text = block_label_text(entry.is_l2(), entry.micro_index(), entry.height());
                        std::string label = std::string(kind) + (is_spent ? " (Dépensé)" : " (Disponible)");
                        // Two outputs of 1.5 and 0.5 ORBA under "L1_Bloc #120_Transfert
                        // (Disponible)" give one line of 2.0. The spent state is part of the key,
                        // so one block can show a spent and an available line. Build the key
                        // before `block_text` and `label` are moved into the entry.
                        std::string key = network + "_" + block_text + "_" + label;
                        // `lines.size()` is the index the new line will get, so the push below
                        // must directly follow a successful insertion.
                        auto [found, inserted] = line_of_key.try_emplace(std::move(key), lines.size());
                        if (inserted) {
                          lines.push_back(HistoryEntry{std::move(block_text), "receive", 0.0, "ORBA",
                                                       block_date_text(entry.timestamp()), std::move(label), network,
                                                       entry.timestamp()});
                        }
                        // Runs for new and existing lines alike. That is why a new line starts at
                        // 0.0: its first output is counted here, once.
                        lines[found->second].total_amount += orba;
                      });
  pass.save_if_changed();
  std::stable_sort(lines.begin(), lines.end(),
                   [](const HistoryEntry& a, const HistoryEntry& b) { return a.timestamp > b.timestamp; });
  return lines;
}

// With no readable chain file the history is empty, not an error. Maturity is judged against the
// highest block in the file, so the result can lag behind the node's.
std::vector<HistoryEntry> history_from_chain_file(std::string_view wallet, const WalletKeys& keys) {
  auto view = chain_view_from_file(wallet);
  if (!view) return {};
  return history_from_blocks(wallet, *view, view->highest_height(), keys);
}

}  // namespace orbanite
