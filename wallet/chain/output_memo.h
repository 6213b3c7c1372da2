// The value memo an output's payload carries, and whether the output's
// commitment backs it: a payload is only text its sender chose, the
// commitment is what the node balances.
//   value output  "{amount}|{64 hex digits of the output's random bytes}|{blinding as a JSON array of 1,024 words}"
//   memo output   "0|{random hex}|{MSG or POE}:{content}"
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <vector>

#include "primitives/common/amount.h"
#include "primitives/common/hash.h"
#include "primitives/lattice/lattice.h"
#include "wallet/chain/block_entry.h"

namespace orbanite {

// What a payload is worth to the wallet: an amount above 0 and the blinding
// vector the build spends it with (1,024 words).
struct OutputMemo {
  Amount amount;
  lattice::LweVector blinding;
};

// The spendable value of a payload, or nothing when it is not spendable:
// - fewer than two fields, or a first field that is not an amount text or is 0;
// - exactly three fields whose third is a JSON array of unsigned words but of
//   other than 1,024 of them: the build could not balance it, so the coin is
//   left unselected rather than failing the build.
// Otherwise the blinding is the third field when there are exactly three and
// it reads as a JSON array of unsigned words, else 1,024 zero words.
std::optional<OutputMemo> read_output_memo(std::string_view payload);

// The commitment words of the entry's output at `index`, as the chain holds
// them; nothing when they do not read.
std::optional<std::vector<std::uint64_t>> output_commitment(const BlockEntry& entry, std::size_t index);
// The same for `output`, one of entry.outputs().
std::optional<std::vector<std::uint64_t>> output_commitment(const BlockEntry& entry, const OutputView& output);

// Whether the output's commitment backs what its payload claims. A payload
// that claims no amount (no amount field, or 0: a message or a document
// proof) claims nothing and passes; any other passes only when it reads as a
// value memo whose amount and blinding the commitment commits to
// (lattice::lwe_commits_to). `output` is one of entry.outputs().
bool commitment_backs_payload(const BlockEntry& entry, const OutputView& output, std::string_view payload);

// commitment_backs_payload, each outcome kept by a digest of the commitment's
// words and the payload: a payload a scan meets on every refresh (a cache
// file's, which an older version stored unchecked) is checked once. Shared by
// threads.
class PayloadChecks {
 public:
  bool backs(const BlockEntry& entry, const OutputView& output, std::string_view payload);

 private:
  std::mutex lock_;
  std::set<Sha256Digest> backed_, refused_;
};

// commitment_backs_payload through the process's one memo (BLOCK_CACHE):
// what the scans, the coin selection and the watchtower ask of a payload
// they meet again is checked once.
bool payload_backed(const BlockEntry& entry, const OutputView& output, std::string_view payload);

}  // namespace orbanite
