/*
 * Returns a sequencer bond to the wallet and fetches the status of an L2. The withdrawal opens the
 * spend, brings the wallet's cache up to date, picks the bond by L2 name and spends it as its
 * single coin. It assembles the SpendStart itself, since the coin is already known and no amount
 * has to be covered by a selection. Its refusals come before sign_and_post, so they burn no key.
 */
#include "operations/l2/withdrawal.h"

#include "operations/common/node_endpoints.h"
#include "operations/l2/l2_markers.h"
#include "operations/l2/l2_texts.h"
#include "operations/pipeline/signed_spend.h"
#include "operations/pipeline/spend_recipes.h"
#include "primitives/common/encoding.h"
#include "primitives/json/reader.h"
#include "primitives/json/writer.h"
#include "wallet/chain/chain.h"

namespace orbanite::ops {
namespace {

Outcome refused(std::string_view head, std::string_view name, std::string_view tail) {
  std::string text(head);
  text += name;
  text += tail;
  return Outcome::failure(std::move(text));
}

}  // namespace

Outcome withdraw_stake(const UnstakeRequest& request) {
  const SpendingWallet& wallet = request.wallet;
  auto opening = open_spend(wallet);
  if (!opening) return Outcome::failure(opening.error());
  const ChainView& view = opening->chain.view;
  WalletCache& cache = opening->cache;
  SecretBytes secret_key = hex_decode_secret(wallet.kyber_secret_hex.view()).value_or(SecretBytes());
  // Every addressed output tried, as every spend's scan does, so the raised
  // scan positions never cover one that was not.
  scan_wallet_outputs(view, secret_key, cache, opening->changed,
                      [](const BlockEntry&, const OutputView&, const std::string*) {});
  // Saved before the bond is looked for, so the scan's progress is kept even when the withdrawal
  // is then refused. A failed save does not stop the spend, which goes on with the cache in
  // memory.
  if (opening->changed) (void)save_wallet_cache_merged(wallet.wallet_name, cache, &opening->loaded);

  WalletBonds bonds = find_wallet_bonds(view, wallet.orba_address, secret_key, cache.known_spent_key_images);
  std::optional<Bond> bond;
  for (Bond& candidate : bonds.unspent) {
    // The name must match exactly, case included; with several matches the first in chain order is
    // taken.
    if (candidate.l2_name == request.l2_name) {
      bond = std::move(candidate);
      break;
    }
  }
  if (!bond) return refused(texts::kNoBondHead, request.l2_name, texts::kNoBondTail);
  // This test also makes the subtraction below certain to have a value: a bond of 1001 flames
  // leaves 1, and one of 1000 stops here.
  if (bond->coin.amount <= kWithdrawalFee) return Outcome::failure(std::string(texts::kBondTooSmall));
  const std::optional<Bytes> own_key = decode_own_key(wallet.orba_address);
  if (!own_key) return Outcome::failure(std::string(texts::kInvalidPublicKey));
  const Amount withdrawn = *bond->coin.amount.checked_sub(kWithdrawalFee);

  CoinSelection selection;
  if (auto added = selection.add(std::move(bond->coin), lattice::LweVector(lattice::kLweDimension, 0)); !added)
    return Outcome::failure(added.error());
  // The lock taken by open_spend moves in here and so stays held through the post. From this line
  // on, view, cache and secret_key refer to emptied objects and must not be read.
  SpendStart start{std::move(opening->lock), std::move(opening->chain), std::move(cache), std::move(selection),
                   std::move(secret_key)};
  SpendResult result = sign_and_post(
      start, wallet, kWithdrawalFee,
      [&](TransferBuildRequest& build, SpendStart&, const BurnedKey&, std::uint32_t&) -> Result<void> {
        build.recipient = wallet.orba_address;
        // Payment and fee use up the whole bond, leaving no change: 5000 flames become 4000 plus
        // the fee of 1000.
        build.amount = withdrawn;
        build.kind = TransactionType(L2Unstake{request.l2_name});
        build.split_denominations = false;
        return {};
      });
  if (!result.ok()) return Outcome::failure(std::move(*result.failure), result.next_wots_index);
  std::string text(texts::kUnstakeDoneHead);
  text += request.l2_name;
  text += texts::kUnstakeDoneTail;
  return Outcome::success(std::move(text), result.next_wots_index);
}

Outcome unstake_task(UnstakeRequest request) { return withdraw_stake(request); }

UiMessage l2_status_task(std::string l2_name) {
  auto segment = L2NameSegment::from_name(l2_name);
  if (!segment) return UiMessage::Failure{segment.error()};
  auto answer = call_node(node_endpoints::l2_status(*segment));
  if (!answer) return UiMessage::Failure{answer.error()};
  auto value = json::parse(*answer);
  if (!value) return UiMessage::Failure{value.error()};
  // The answer is parsed and written out again, so text that is not JSON ends as a Failure and
  // never reaches the screen as a status.
  return UiMessage::L2StatusReceived{json::to_indented_text(*value)};
}

}  // namespace orbanite::ops
