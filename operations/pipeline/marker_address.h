// Address texts with a fixed meaning on the ledger: the prefixes of ordinary
// outputs and typed destinations; the marker outputs sit with the scans that
// recognise them (wallet/chain/marker_address.h).
#pragma once

#include <string_view>

#include "wallet/chain/block_entry.h"
#include "wallet/chain/marker_address.h"

namespace orbanite::ops {

// Ordinary outputs: the prefix, then 16 lowercase hex digits of the output's
// random value. A typed destination may also carry kUriPrefix in front.
inline constexpr std::string_view kL1Prefix = kL1AddressPrefix;
inline constexpr std::string_view kL2Prefix = kL2AddressPrefix;
inline constexpr std::string_view kHtlcPrefix = "htlc_orba_";
inline constexpr std::string_view kUriPrefix = "orbanite:";

}  // namespace orbanite::ops
