// Pay-to-witness-public-key-hash addresses: version 0, the HASH160 of the
// compressed public key, in bech32.
#pragma once

#include <string>
#include <string_view>

#include "wallet/bitcoin/bip32.h"

namespace orbanite::bitcoin {

// Human-readable part of the Bitcoin test network.
inline constexpr std::string_view kTestnetHrp = "tb";

std::string p2wpkh_address(std::string_view hrp, const CompressedPublicKey& public_key);

}  // namespace orbanite::bitcoin
