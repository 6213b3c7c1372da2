#include "operations/pipeline/send_pipeline.h"

#include "operations/common/node_endpoints.h"
#include "operations/pipeline/decoys.h"
#include "operations/pipeline/output_memo.h"
#include "primitives/common/encoding.h"
#include "primitives/lattice/lattice.h"
#include "wallet/chain/chain.h"
#include "wallet/chain/owned_output.h"

namespace orbanite::ops {
namespace {

// The ledger a spend of `filter` takes its coins from: the unfiltered spend
// never takes L2 coins.
Ledger filter_ledger(ScanFilter filter) { return filter == ScanFilter::kL2 ? Ledger::kL2 : Ledger::kL1; }

}  // namespace

Result<ChainState> chain_state(std::string_view wallet) {
  auto synced = sync_chain(wallet);
  if (!synced) return fail(synced.error());
  return ChainState{std::move(synced->view), synced->node_height};
}

Result<CoinSelection> select_coins(const ChainState& chain, std::string_view orba_address, ByteView kyber_secret_key,
                                   ScanFilter filter, Amount target, WalletCache& cache, bool& changed) {
  const TextSet& spent = cache.known_spent_key_images;  // the scan adds payloads, never spends
  const WalletOutputs outputs(orba_address, kyber_secret_key, spent);
  const Ledger ledger = filter_ledger(filter);
  CoinSelection selection;
  TextSet selected_images;  // two coins of one key image would be a double spend in one transaction
  bool reached = false;
  std::optional<std::string> failure;
  scan_wallet_outputs(chain.view, kyber_secret_key, cache, changed,
                      [&](const BlockEntry& entry, const OutputView& output, const std::string* payload) {
                        // The scan still tries every output after the target is
                        // reached; only the selection stops.
                        if (reached || failure) return;
                        const std::optional<OwnedOutput> owned = outputs.spendable(entry, output, payload, chain.height);
                        if (!owned || owned->ledger != ledger || owned->amount == 0) return;
                        if (selected_images.contains(owned->key_image)) return;
                        std::optional<OutputMemo> memo;
                        if (owned->clear()) {
                          memo = OutputMemo{Amount::from_units(owned->amount),
                                            lattice::LweVector(lattice::kLweDimension, 0)};
                        } else {
                          memo = read_output_memo(*payload);
                          if (!memo) return;
                        }
                        auto commitment = output_commitment(entry, output);
                        if (!commitment) return;
                        // The scan checked this payload before handing it on;
                        // asked again here, where a false amount would cost a
                        // burned key, the answer comes from the memo.
                        if (!owned->clear() && !payload_backed(entry, output, *payload)) return;
                        SpendableOutput coin{std::string(output.kyber_capsule), std::move(*commitment), memo->amount,
                                             is_reward_output(output) ? entry.height() : 0};
                        if (auto added = selection.add(std::move(coin), std::move(memo->blinding)); !added) {
                          failure = added.error();
                          return;
                        }
                        selected_images.insert(owned->key_image);
                        reached = selection.sum() >= target;
                      });
  if (failure) return fail(*failure);
  return selection;
}

Result<SpendOpening> open_spend(const SpendingWallet& wallet) {
  SpendLock lock = wallet.key_cursor->lock_for_spend();
  auto chain = chain_state(wallet.wallet_name);
  if (!chain) return fail(chain.error());
  SpendOpening opening{std::move(lock), std::move(chain).value(), WalletCache{}, WalletCacheStamp{}};
  opening.cache = load_wallet_cache(wallet.wallet_name, opening.loaded);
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
  if (opening->changed) (void)save_wallet_cache_merged(wallet.wallet_name, cache, &opening->loaded);
  if (!selection) return fail(selection.error());
  if (auto funds = check_funds(selection->sum(), target, shortfall_text); !funds) return fail(funds.error());
  return SpendStart{std::move(opening->lock), std::move(opening->chain), std::move(cache),
                    std::move(selection).value(), std::move(secret_key)};
}

std::vector<std::string> fetch_decoys() {
  // A node that cannot be asked is no error here; the caller gets no decoys and decides what to
  // do.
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
  (void)save_wallet_cache_merged(wallet.wallet_name, cache);
  return {};
}

}  // namespace orbanite::ops
