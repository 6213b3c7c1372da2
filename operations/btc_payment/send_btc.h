// The Bitcoin test-network payment: one version-2 transaction from the
// wallet's BIP84 key (m/84'/1'/0'/0/0), spending its P2WPKH outputs as the
// node lists them, signed input by input (BIP143, RFC 6979 ECDSA) and handed
// to the node for broadcast.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "operations/common/outcome.h"
#include "primitives/common/amount.h"
#include "primitives/common/bytes.h"

namespace orbanite::ops {

// The smallest fee, paid by every transaction of up to 500 virtual bytes;
// larger ones pay 1 satoshi per virtual byte of the signed transaction.
inline constexpr std::uint64_t kBtcMinimumFeeSats = 500;
// Change below this goes to the miners with the fee.
inline constexpr std::uint64_t kBtcSmallestChangeSats = 547;

struct SendBtcRequest {
  std::string recipient;           // exactly as typed or scanned
  SecretString master_seed_hex;    // the unlocked wallet's master seed
  Amount amount;                   // satoshis, as the send screen parsed them
};

// The member name of the broadcast body: "raw_tx".
std::string_view raw_tx_key();

// Runs the payment; the outcome's text is the one the screen shows.
// Refused before any request: an amount of 0 satoshis and a seed that is
// not hex.
Outcome send_btc_task(const SendBtcRequest& request);

}  // namespace orbanite::ops
