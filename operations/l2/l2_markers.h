// The marker outputs of the L2 operations and the wallet's bonds on the
// chain.
//
// A bond's capsule text is always "L2_STAKE_LOCK", so every bond of one
// wallet has the same key image: the node releases at most one of them. The
// stake therefore refuses a second bond, and the withdrawal takes only a
// bond of the L2 it is asked for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "operations/pipeline/spendable_output.h"
#include "primitives/common/bytes.h"
#include "primitives/records/wallet_records.h"
#include "wallet/chain/chain_view.h"

namespace orbanite::ops {

// "BRIDGE_L2_" + the network name under the full Unicode upper-case
// mapping (root locale: "ß" becomes "SS", "i" stays "I").
std::string bridge_marker_address(std::string_view network_name);
// "L2_STAKE_" + the wallet's orba_address.
std::string bond_marker_address(std::string_view orba_address);

// One bond of the wallet: the bond output of an L2Stake transaction, with
// the marker "L2_STAKE_" + orba_address, the capsule "L2_STAKE_LOCK" and a
// clear amount. The coin's source height is its entry's height; its
// blinding is 1,024 zero words.
struct Bond {
  std::string l2_name;
  SpendableOutput coin;
};

struct WalletBonds {
  std::vector<Bond> unspent;  // in chain order
  bool key_image_spent = false;  // a bond of the wallet was withdrawn
};

// The wallet's bonds in the view. Outputs that carry the marker outside an
// L2Stake transaction, or whose amount does not read, are passed over.
// `spent` is the cache's spent key images.
WalletBonds find_wallet_bonds(const ChainView& view, std::string_view orba_address, ByteView kyber_secret_key,
                              const TextSet& spent);

}  // namespace orbanite::ops
