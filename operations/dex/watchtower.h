// The swap watchtower: the DEX refresh. One pass loads the order book and the
// wallet's swaps, merges them with the shared swap cache file, settles every
// open swap the wallet can settle alone, and hands the book and the wallet's
// swaps to the interface with DexLoaded. A pass is finite and its requests
// run one after the other; the next pass comes with the next refresh.
//
// As the buyer the wallet claims the seller's locked ORBA with its own swap
// secret, but only once its own synced chain holds the seller's lock paying
// it the swap's amount, holds no refund of the hash, and the lock's timeout
// is far enough ahead for the claim to be mined: the node's word alone never
// makes it reveal the secret. As the seller it claims the buyer's BTC with the revealed secret,
// but only a secret whose SHA-256 is the swap's hash.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "primitives/common/bytes.h"
#include "primitives/records/transaction.h"
#include "primitives/records/wallet_records.h"
#include "wallet/chain/chain_view.h"
#include "wallet/runtime/gui_context.h"
#include "wallet/ui/ui_channel.h"

namespace orbanite::ops {

// The pass. Reads btc_address, orba_address and kyber_secret_hex of `keys`,
// and the current wallet's name once, when it starts. Sends its messages in
// the order of the events (waiting while the channel is full; a closed
// channel drops them), always ending with one DexLoaded; then empties the
// status text and asks `gui` for a repaint.
void swap_watchtower_task(const WalletKeys& keys, const std::set<std::string>& completed_swaps,
                          const SwapSecrets& swap_secrets, UiSender sender, GuiContext gui);

// active_swaps_cache.json beside the swap-secrets files, shared by every
// wallet of the folder; "active_swaps_cache.json" in the working directory
// when there is no wallet folder.
std::filesystem::path swap_cache_path();

// The cache's swaps, then the node's, by htlc_hash (the node's replaces a
// cached swap of the same hash); in hash order.
std::vector<SwapContract> merge_swaps(const std::vector<SwapContract>& cached,
                                      const std::vector<SwapContract>& listed);

// The unsigned HTLCClaim of a buyer: one clear output paying the swap's
// amount to buyer_orba_address, fee 0, public_key the hex SHA-256 of the
// bytes the secret's hex encodes (of no bytes when it is not even-length hex).
Transaction htlc_claim_transaction(const SwapContract& swap, std::string_view secret);

// The text the node receives to claim the buyer's BTC:
// "02000000000101" + hash + 64 "0" + "ffffffff" + secret + "00000000".
std::string bitcoin_claim_text(std::string_view htlc_hash, std::string_view secret);

// Whether `secret`, read as hex bytes, hashes (SHA-256) to `htlc_hash`.
bool secret_matches_hash(std::string_view secret, std::string_view htlc_hash);

// Blocks a seller's lock must still have to run, past the chain height,
// for the buyer to reveal its secret. The claim puts the secret in the
// node's pool: if the lock times out before the claim is mined, the seller
// can both refund the ORBA and take the BTC with that secret. 30 blocks
// (about an hour at two minutes a block) covers the wallet's chain lagging
// the node's by a sync, a claim waiting several blocks in a busy pool and a
// short reorganisation, while a lock made for a swap (999,999 blocks) never
// comes near it.
inline constexpr std::uint64_t kClaimTimeoutMarginBlocks = 30;

// Whether the buyer may claim the seller's lock of `htlc_hash` on `view`.
enum class SellerLock {
  missing,    // no HTLCLock of the hash locks `flames` to the wallet
  refunded,   // an HTLCRefund of the hash is on the chain
  expiring,   // every whole lock times out within the margin of `chain_height`
  claimable,  // a whole lock, no refund, its timeout comfortably ahead
};
SellerLock seller_lock_state(const ChainView& view, std::uint64_t chain_height, std::string_view htlc_hash,
                             std::uint64_t flames, ByteView secret_key);

// Which of `hashes` an HTLCLock of `view` carries.
std::set<std::string> hashes_locked_on_chain(const ChainView& view, const std::set<std::string>& hashes);

}  // namespace orbanite::ops
