/*
 * Builds the marker addresses of L2 locks and finds a wallet's bonds in a chain view. The search
 * compares whole texts with bond_marker_address, so changing that form would hide the bonds
 * already on the chain.
 */
#include "operations/l2/l2_markers.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "operations/pipeline/marker_address.h"
#include "operations/pipeline/output_memo.h"
#include "operations/pipeline/send_pipeline.h"
#include "primitives/records/transaction_type.h"
#include "primitives/ring/ring.h"

namespace orbanite::ops {
namespace {

// The L2 name of an entry whose transaction is an L2Stake.
std::optional<std::string> stake_name(const BlockEntry& entry) {
  const json::Value* transaction = entry.json().find("transaction");
  const json::Value* kind = transaction ? transaction->find("tx_type") : nullptr;
  if (!kind) return std::nullopt;
  auto type = TransactionType::from_json_value(*kind);
  if (!type) return std::nullopt;
  const auto* stake = std::get_if<L2Stake>(&type->kind());
  if (!stake) return std::nullopt;
  return stake->l2_name;
}

}  // namespace

std::string bridge_marker_address(std::string_view network_name) {
  const icu::StringPiece piece(network_name.data(), static_cast<std::int32_t>(network_name.size()));
  icu::UnicodeString name = icu::UnicodeString::fromUTF8(piece);
  // The root locale gives the same marker on every machine; under Turkish rules "i" would become a
  // dotted capital.
  name.toUpper(icu::Locale::getRoot());
  std::string marker(kBridgeL2Marker.text);
  // Appends to marker, so the prefix stays in front.
  name.toUTF8String(marker);
  return marker;
}

std::string bond_marker_address(std::string_view orba_address) {
  std::string marker(kL2StakeMarker.text);
  marker += orba_address;
  return marker;
}

WalletBonds find_wallet_bonds(const ChainView& view, std::string_view orba_address, ByteView kyber_secret_key,
                              const TextSet& spent) {
  WalletBonds bonds;
  // The image is derived from the shared marker text and the wallet's key, not from a single
  // output, so one spent image rules out all of the wallet's bonds at once.
  bonds.key_image_spent = spent.contains(output_key_image(kL2StakeLockMarker.text, kyber_secret_key));
  if (bonds.key_image_spent) return bonds;  // whatever the view holds, none can be released
  const std::string marker = bond_marker_address(orba_address);
  view.for_each([&](const BlockEntry& entry) {
    if (!entry.transaction_reads()) return;
    const std::vector<OutputView>& outputs = entry.outputs();
    for (std::size_t i = 0; i < outputs.size(); ++i) {
      const OutputView& output = outputs[i];
      // Both texts must match exactly. An output that passes is still skipped if its amount, L2
      // name or commitment cannot be read, so each listed bond is complete.
      if (output.stealth_address != marker || output.kyber_capsule != kL2StakeLockMarker.text) continue;
      const std::optional<std::uint64_t> amount = read_amount_text(output.aes_vault);
      if (!amount) continue;
      std::optional<std::string> name = stake_name(entry);
      if (!name) continue;
      // The index must be the output's place in the entry, so that the commitment belongs to the
      // same output as the amount.
      auto commitment = output_commitment(entry, i);
      if (!commitment) continue;
      bonds.unspent.push_back(Bond{std::move(*name), SpendableOutput{std::string(output.kyber_capsule),
                                                                     std::move(*commitment),
                                                                     Amount::from_units(*amount), entry.height()}});
    }
  });
  return bonds;
}

}  // namespace orbanite::ops
