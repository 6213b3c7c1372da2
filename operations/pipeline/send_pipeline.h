// The steps every operation that spends the wallet's own coins runs, in one
// place: the chain view (P2), the scan and selection (P3, P4), the decoys
// (P6), the one-time key, the post (P8) and the bookkeeping (P9).
//
// A spend holds the wallet's spend lock from its chain view to its
// bookkeeping, so two spends of one wallet never pick the same coins or the
// same key. Its WOTS key is computed after the newer entries' spends are
// absorbed, and burned by the key cursor (index file and used-key entry on
// disk) before anything signed with it is posted: whatever the post's fate,
// that key never signs again. The key images of the inputs join the cache
// only after a successful post.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "operations/pipeline/spend_amounts.h"
#include "operations/pipeline/spendable_output.h"
#include "primitives/common/amount.h"
#include "primitives/common/bytes.h"
#include "primitives/common/result.h"
#include "primitives/records/transaction.h"
#include "primitives/records/wallet_records.h"
#include "wallet/chain/chain_view.h"
#include "wallet/files/wallet_cache_file.h"
#include "wallet/keys/one_time_key_cursor.h"

namespace orbanite::ops {

// Which outputs a spend may select (P3.6.2).
enum class ScanFilter : std::uint8_t {
  kL1,          // pq_orba_, COINBASE_ and JACKPOT_ outputs, and the wallet's bare address
  kL2,          // L2_ORBA_ outputs
  kUnfiltered,  // no address test: every L1 output that opens, or carries the wallet's clear amount (L2 outputs never)
};

// What a spend needs of the unlocked wallet, taken when its task starts.
struct SpendingWallet {
  std::string wallet_name;        // the wallet current when the task started
  std::string orba_address;       // bare base64url key
  SecretString master_seed_hex;
  SecretString kyber_secret_hex;
  std::uint32_t held_wots_index = 0;
  KeyCursorHandle key_cursor;     // the wallet's one cursor and spend lock
};

// P2: the chain view brought up to the node's heights, and the chain height
// (0 when it cannot be read).
struct ChainState {
  ChainView view;
  std::uint64_t height = 0;
};
Result<ChainState> chain_state(std::string_view wallet);

// P3 and P4 over the chain view: the wallet's unspent coins in chain order
// until their sum reaches `target`, from a scan that tries every addressed
// output of the entries the cache does not cover (so its raised positions
// never skip one). `cache` is the run's cache, with the spends of newer
// entries already absorbed; `changed` is raised when the scan added to it.
Result<CoinSelection> select_coins(const ChainState& chain, std::string_view orba_address, ByteView kyber_secret_key,
                                   ScanFilter filter, Amount target, WalletCache& cache, bool& changed);

// The opening every spend shares: the spend lock taken, the chain view (P2)
// and the wallet's cache with the spends of the newer entries absorbed
// (`changed` raised when they added to it; `loaded` the file as it was read,
// for the merged save).
struct SpendOpening {
  SpendLock lock;
  ChainState chain;
  WalletCache cache;
  WalletCacheStamp loaded;
  bool changed = false;
};
Result<SpendOpening> open_spend(const SpendingWallet& wallet);

// The selection with the cache it was made from, the spend lock held.
struct SpendStart {
  SpendLock lock;
  ChainState chain;
  WalletCache cache;
  CoinSelection selection;
  SecretBytes kyber_secret_key;
};
// P2 to P5 under the spend lock: the chain view, the spends of newer entries
// absorbed, the coins selected and the funds checked with `shortfall_text`.
Result<SpendStart> start_spend(const SpendingWallet& wallet, ScanFilter filter, Amount target,
                               ShortfallText shortfall_text);

// P6: the decoy key texts the node offers (none when it cannot be asked).
std::vector<std::string> fetch_decoys();

// The run's one-time key, computed after the newer spends were absorbed and
// burned before it signs.
Result<BurnedKey> take_signing_key(SpendStart& start, const SpendingWallet& wallet);

// P8 and P9: posts the signed transaction; after a successful post the key
// images of its inputs (and its key, once more) join `cache`, the spend's
// own, which is saved merged with what the file holds by then.
Result<void> post_and_record(const Transaction& transaction, const SpendingWallet& wallet, WalletCache& cache);

// How a spend ended: its failure text (none on success) and, once a key was
// burned, the wallet's next free WOTS index, which the interface takes even
// when the post failed.
struct SpendResult {
  std::optional<std::string> failure;
  std::optional<std::uint32_t> next_wots_index;
  bool ok() const { return !failure.has_value(); }
};
// A spend that ended on `text`; `next` once a key was burned.
inline SpendResult spend_failure(std::string text, std::optional<std::uint32_t> next = std::nullopt) {
  return SpendResult{std::move(text), next};
}

}  // namespace orbanite::ops
