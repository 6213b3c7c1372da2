/*
 * Decides what an output is worth to the wallet, in stages that each may end in nothing.
 * spendable() asks is_mature() first, then owned(), then looks the key image up among the spent
 * ones. Inside owned(), clear_form() sorts out outputs that name the wallet openly; the remaining
 * prefixed addresses depend on the payload the caller already opened. Nothing here modifies the
 * wallet's state.
 */
#include "wallet/chain/owned_output.h"

#include "primitives/ring/ring.h"
#include "wallet/chain/output_memo.h"
#include "wallet/chain/output_open.h"

namespace orbanite {

bool is_reward_output(const OutputView& output) {
  return carries_marker(kCoinbaseMarker, output.stealth_address, output.kyber_capsule) ||
         carries_marker(kJackpotMarker, output.stealth_address, output.kyber_capsule) ||
         carries_marker(kMicroCoinbaseMarker, output.stealth_address, output.kyber_capsule);
}

bool is_mature(const BlockEntry& entry, const OutputView& output, std::uint64_t tip) {
  if (!is_reward_output(output) || entry.height() == 0) return true;
  // The comparison keeps the unsigned subtraction from wrapping when the tip is behind the entry.
  // With an entry at height 8, tip 10 gives 2 and must wait, tip 11 gives 3 and is mature.
  const std::uint64_t confirmations = tip > entry.height() ? tip - entry.height() : 0;
  return confirmations >= kRewardConfirmations;
}

std::optional<OwnedForm> WalletOutputs::clear_form(const OutputView& output) const {
  const std::string_view stealth_address = output.stealth_address;
  if (orba_address_.empty()) return std::nullopt;
  // Only a claim may pay the bare address: any other capsule text could be
  // a copy of a real output's, whose key image a spend of it would burn.
  if (stealth_address == orba_address_) {
    if (!carries_marker(kHtlcClaimMarker, stealth_address, output.kyber_capsule)) return std::nullopt;
    return OwnedForm::kBare;
  }
  for (const auto& [marker, form] :
       {std::pair{kCoinbaseMarker, OwnedForm::kCoinbase}, std::pair{kJackpotMarker, OwnedForm::kJackpot}}) {
    // The length test comes first: it rejects any text trailing the address and keeps substr()
    // within bounds.
    if (stealth_address.size() == marker.text.size() + orba_address_.size() &&
        stealth_address.starts_with(marker.text) && stealth_address.substr(marker.text.size()) == orba_address_)
      return form;
  }
  return std::nullopt;
}

std::optional<OwnedOutput> WalletOutputs::owned(const BlockEntry& entry, const OutputView& output,
                                                const std::string* payload) const {
  OwnedOutput owned;
  std::optional<std::uint64_t> amount;
  if (const std::optional<OwnedForm> form = clear_form(output)) {
    owned.form = *form;
    amount = parse_amount_text(output.aes_vault);
  } else if (has_address_prefix(output.stealth_address)) {
    // Clear forms skip this branch and keep the default ledger, kL1.
    owned.ledger = output.stealth_address.starts_with(kL2AddressPrefix) ? Ledger::kL2 : Ledger::kL1;
    if (payload) amount = payload_amount(*payload);
  }
  // An amount of 0 is still a value, so a message beginning "0|" passes; only an absent or
  // unreadable amount stops here.
  if (!amount) return std::nullopt;
  if (owned.form == OwnedForm::kBare) {
    const std::optional<std::vector<std::uint64_t>> commitment = output_commitment(entry, output);
    if (!commitment || !lattice::lwe_commits_to(*commitment, *amount, lattice::LweVector(lattice::kLweDimension, 0)))
      return std::nullopt;
  }
  owned.amount = *amount;
  owned.key_image = output_key_image(output.kyber_capsule, secret_key_);
  return owned;
}

std::optional<OwnedOutput> WalletOutputs::spendable(const BlockEntry& entry, const OutputView& output,
                                                    const std::string* payload, std::uint64_t tip) const {
  // Maturity needs neither payload nor key, so immature rewards cost no key image computation.
  if (!is_mature(entry, output, tip)) return std::nullopt;
  std::optional<OwnedOutput> found = owned(entry, output, payload);
  if (!found || spent(*found)) return std::nullopt;
  return found;
}

}  // namespace orbanite
