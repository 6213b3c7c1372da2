// The building blocks every scan of the chain view shares: the spends of the
// entries the cache does not cover yet, the wallet's next unused WOTS key, and
// one pass over the outputs with the wallet's payloads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "primitives/common/bytes.h"
#include "primitives/json/value.h"
#include "primitives/records/wallet_records.h"
#include "wallet/chain/chain_view.h"

namespace orbanite {

// Adds the key images of the inputs and the WOTS public key of every entry
// newer than the cache (every entry in full mode: a cache that claims scanned
// blocks but has an empty set), and of every entry at height 0, to the two
// sets; `changed` is raised for every text met.
void absorb_block_spends(const ChainView& view, WalletCache& cache, bool& changed);
void absorb_block_spends(std::span<const json::Value> entries, WalletCache& cache, bool& changed);

// The first key index from `start` on whose WOTS public key is not in
// known_used_wots_pubkeys; `start` when the master seed is not hex or holds
// fewer than 32 bytes.
std::uint32_t next_unused_wots_index(const WalletCache& cache, std::string_view master_seed_hex, std::uint32_t start);

// One output met by a scan pass. `payload` is what decrypt_output_payload
// gives for an output with an address prefix (nullptr when it gives nothing,
// and for every other output). A payload the pass opens reaches the visitor
// and the cache only when the output's commitment backs it
// (commitment_backs_payload); a covered entry's payload, stored by a cache
// file perhaps unchecked, reaches it only when it passes the same check
// (memoised for the process).
using ScanVisitor = std::function<void(const BlockEntry& entry, const OutputView& output, const std::string* payload)>;

// One pass over the view, in list order, for the entries whose transaction
// reads. Every output with an address prefix in an entry the cache does not
// cover is tried, whatever the caller keeps of it, so that the raised scan
// positions never cover an output that was not tried. The trial opens run
// over `threads` cores (0: all), their results taken in list order exactly as
// a one-thread pass would. At the end both scan positions are raised to the
// highest positions of the pass (entries that do not read included), and
// `changed` is raised when the cache gained anything.
void scan_wallet_outputs(const ChainView& view, ByteView secret_key, WalletCache& cache, bool& changed,
                         const ScanVisitor& visit, unsigned threads = 0);

}  // namespace orbanite
