#include "operations/pipeline/send_pipeline.h"

#include "operations/common/node_endpoints.h"
#include "operations/pipeline/decoys.h"
#include "operations/pipeline/marker_address.h"
#include "operations/pipeline/output_memo.h"
#include "primitives/common/encoding.h"
#include "primitives/lattice/lattice.h"
#include "primitives/ring/ring.h"
#include "wallet/chain/chain.h"

namespace orbanite::ops {
namespace {

bool passes_filter(ScanFilter filter, std::string_view address, std::string_view orba_address) {
  switch (filter) {
    case ScanFilter::kL2:
      return address.size() >= 8 && address.starts_with(kL2Prefix);
    case ScanFilter::kL1:
      return (address.size() >= 8 && address.starts_with(kL1Prefix)) ||
             (address.size() > 8 && address.starts_with(kCoinbaseMarker.text)) ||
             (address.size() >= 8 && address.starts_with(kJackpotMarker.text)) ||
             // The claim output of a swap pays the bare address: the balance
             // counts it, so a transfer may spend it too.
             (!orba_address.empty() && address == orba_address);
    case ScanFilter::kUnfiltered:
      return true;
  }
  return false;
}

bool is_reward(const OutputView& output) {
  return (output.stealth_address.size() >= 9 && output.stealth_address.starts_with(kCoinbaseMarker.text)) ||
         output.stealth_address.starts_with(kJackpotMarker.text) ||
         (output.kyber_capsule.size() >= 15 && output.kyber_capsule.starts_with(kMicroCoinbaseMarker.text));
}

// A clear amount to the wallet itself: a block reward, a lottery payout, or
// an output paying the bare address.
bool pays_wallet_in_clear(std::string_view address, std::string_view orba_address) {
  if (orba_address.empty()) return false;
  for (std::string_view marker : {kCoinbaseMarker.text, kJackpotMarker.text}) {
    if (address.size() == marker.size() + orba_address.size() && address.starts_with(marker) &&
        address.substr(marker.size()) == orba_address)
      return true;
  }
  return address == orba_address;
}

}  // namespace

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

Result<ChainState> chain_state(std::string_view wallet) {
  auto synced = sync_chain(wallet);
  if (!synced) return fail(synced.error());
  return ChainState{std::move(synced->view), synced->node_height};
}

Result<CoinSelection> select_coins(const ChainState& chain, std::string_view orba_address, ByteView kyber_secret_key,
                                   ScanFilter filter, Amount target, WalletCache& cache, bool& changed) {
  const TextSet& spent = cache.known_spent_key_images;  // the scan adds payloads, never spends
  CoinSelection selection;
  bool reached = false;
  std::optional<std::string> failure;
  scan_wallet_outputs(chain.view, kyber_secret_key, cache, changed,
                      [&](const BlockEntry& entry, const OutputView& output, const std::string* payload) {
                        // The scan still tries every output after the target is
                        // reached; only the selection stops.
                        if (reached || failure) return;
                        if (!spent.empty() && spent.contains(output_key_image(output.kyber_capsule, kyber_secret_key)))
                          return;
                        if (!passes_filter(filter, output.stealth_address, orba_address)) return;
                        const bool reward = is_reward(output);
                        const std::uint64_t confirmations =
                            chain.height > entry.height() ? chain.height - entry.height() : 0;
                        if (reward && entry.height() != 0 && confirmations < 3) return;  // immature

                        std::optional<OutputMemo> memo;
                        if (pays_wallet_in_clear(output.stealth_address, orba_address)) {
                          auto amount = read_amount_text(output.aes_vault);
                          if (!amount) return;
                          memo = OutputMemo{Amount::from_units(*amount), lattice::LweVector(lattice::kLweDimension, 0)};
                        } else if (output.stealth_address.starts_with(kL1Prefix) ||
                                   (filter != ScanFilter::kUnfiltered &&
                                    output.stealth_address.starts_with(kL2Prefix))) {
                          if (!payload) return;
                          memo = read_output_memo(*payload);
                          if (!memo) return;
                        } else {
                          return;
                        }
                        if (memo->amount.is_zero()) return;
                        const auto index = static_cast<std::size_t>(&output - entry.outputs().data());
                        auto commitment = output_commitment(entry, index);
                        if (!commitment) return;
                        SpendableOutput coin{std::string(output.kyber_capsule), std::move(*commitment), memo->amount,
                                             reward ? entry.height() : 0};
                        if (auto added = selection.add(std::move(coin), std::move(memo->blinding)); !added) {
                          failure = added.error();
                          return;
                        }
                        reached = selection.sum() >= target;
                      });
  if (failure) return fail(*failure);
  return selection;
}

Result<SpendOpening> open_spend(const SpendingWallet& wallet) {
  SpendLock lock = wallet.key_cursor->lock_for_spend();
  auto chain = chain_state(wallet.wallet);
  if (!chain) return fail(chain.error());
  SpendOpening opening{std::move(lock), std::move(chain).value(), WalletCache{}, WalletCacheStamp{}};
  opening.cache = load_wallet_cache(wallet.wallet, opening.loaded);
  absorb_block_spends(opening.chain.view, opening.cache, opening.changed);
  return opening;
}

Result<SpendStart> start_spend(const SpendingWallet& wallet, ScanFilter filter, Amount target,
                               ShortfallText shortfall_text) {
  auto opening = open_spend(wallet);
  if (!opening) return fail(opening.error());
  // An unreadable secret key opens nothing: only clear amounts are found.
  SecretBytes secret_key = hex_decode_secret(wallet.kyber_secret_hex.view()).value_or(SecretBytes());
  WalletCache& cache = opening->cache;
  auto selection =
      select_coins(opening->chain, wallet.orba_address, secret_key, filter, target, cache, opening->changed);
  // What the scan learnt stays saved whatever happens next.
  if (opening->changed) (void)save_wallet_cache_merged(wallet.wallet, cache, &opening->loaded);
  if (!selection) return fail(selection.error());
  if (auto funds = check_funds(selection->sum(), target, shortfall_text); !funds) return fail(funds.error());
  return SpendStart{std::move(opening->lock), std::move(opening->chain), std::move(cache),
                    std::move(selection).value(), std::move(secret_key)};
}

std::vector<std::string> fetch_decoys() {
  auto answer = call_node(node_endpoints::get_decoys());
  if (!answer) return {};
  return read_decoys(*answer);
}

Result<BurnedKey> take_signing_key(SpendStart& start, const SpendingWallet& wallet) {
  auto seed = hex_decode_secret(wallet.master_seed_hex.view());
  if (!seed) return fail("❌ Graine maîtresse invalide");  // the cursor refuses a short one
  // The cursor starts at the held index and passes over every key the cache
  // has seen used, the chain's newer entries included (absorbed above).
  return start.lock.burn_next_key(*seed, wallet.held_wots_index, start.cache);
}

Result<void> post_and_record(const Transaction& transaction, const SpendingWallet& wallet, WalletCache& cache) {
  auto posted = call_node(node_endpoints::send_tx(), transaction.to_json());
  if (!posted) return fail(posted.error());
  for (const TransactionInput& input : transaction.inputs) cache.known_spent_key_images.insert(input.mpc_ring.key_image);
  cache.known_used_wots_pubkeys.insert(transaction.public_key);
  // The post has gone through: a failed save only delays what the next scan
  // learns from the chain itself.
  (void)save_wallet_cache_merged(wallet.wallet, cache);
  return {};
}

}  // namespace orbanite::ops
