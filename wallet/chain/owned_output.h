// Whether an output is the wallet's, mature and unspent, and what it holds:
// the one rule the balance, the history and the coin selection share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "primitives/common/bytes.h"
#include "primitives/records/wallet_records.h"
#include "wallet/chain/block_entry.h"
#include "wallet/chain/marker_address.h"

namespace orbanite {

enum class Ledger : std::uint8_t { kL1, kL2 };

// How an owned output names the wallet.
enum class OwnedForm : std::uint8_t {
  kSealed,    // "pq_orba_" (L1) or "L2_ORBA_" (L2), its payload opened by the wallet's key
  kCoinbase,  // "COINBASE_" + the wallet's address: a block reward or a mining share
  kJackpot,   // "JACKPOT_" + the wallet's address: a lottery payout
  kBare,      // the wallet's bare address with the "HTLC_CLAIM" capsule: the claim output of a swap
};

struct OwnedOutput {
  Ledger ledger = Ledger::kL1;
  OwnedForm form = OwnedForm::kSealed;
  std::uint64_t amount = 0;  // flames; 0 for a message or a document proof
  std::string key_image;     // the output's key image for this wallet
  bool clear() const { return form != OwnedForm::kSealed; }
};

// Rewards and payouts wait for this many confirmations, except at height 0.
inline constexpr std::uint64_t kRewardConfirmations = 3;

// A reward: "COINBASE_" or "JACKPOT_" opening the address, or a capsule that
// opens with "MICRO_COINBASE_" (a mining-share payout), whoever it pays.
bool is_reward_output(const OutputView& output);

// False only for a reward of an entry above height 0 with fewer than
// kRewardConfirmations confirmations below `tip`.
bool is_mature(const BlockEntry& entry, const OutputView& output, std::uint64_t tip);

// The wallet's rule, made once per pass with its address, its Kyber secret
// key and the key images known spent (all held by reference).
class WalletOutputs {
 public:
  WalletOutputs(std::string_view orba_address, ByteView secret_key, const TextSet& spent)
      : orba_address_(orba_address), secret_key_(secret_key), spent_(spent) {}

  // The output (one of entry.outputs()) as the wallet owns it, or nothing. A
  // clear form (amount as an amount text in aes_vault) is L1; the claim
  // output counts only when its commitment is that of its amount under zero
  // blinding, as its builder makes it. Every claim output has the key image
  // of "HTLC_CLAIM": once one is spent, all read as spent. Otherwise a "pq_orba_" or "L2_ORBA_"
  // output whose `payload` (the scan's, nullptr for none, its commitment
  // checked when it was opened) begins with an amount field. A wallet
  // without an address owns no clear form.
  std::optional<OwnedOutput> owned(const BlockEntry& entry, const OutputView& output,
                                   const std::string* payload) const;

  // owned(), mature at `tip` and not spent.
  std::optional<OwnedOutput> spendable(const BlockEntry& entry, const OutputView& output, const std::string* payload,
                                       std::uint64_t tip) const;

  bool spent(const OwnedOutput& output) const { return spent_.contains(output.key_image); }

 private:
  std::optional<OwnedForm> clear_form(const OutputView& output) const;

  std::string_view orba_address_;
  ByteView secret_key_;
  const TextSet& spent_;
};

}  // namespace orbanite
