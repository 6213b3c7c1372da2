// The L2 bridge deposit: ORBA locked on the L1 for a receiver on a named L2
// network, as one L2BridgeLock transaction whose first output carries the
// amount in the clear under "BRIDGE_L2_" + the network name in upper case.
#pragma once

#include <string>

#include "operations/common/outcome.h"
#include "operations/pipeline/send_pipeline.h"

namespace orbanite::ops {

struct BridgeRequest {
  std::string network;   // as typed
  std::string receiver;  // as typed: a WOTS key text or a Kyber address on the L2
  Amount amount;         // flames
  SpendingWallet wallet;
};

// An amount of 0 flames is refused before anything is built. A receiver equal to the wallet's own address
// becomes "{address}|{key}" with a one-time key that signs nothing: the next
// free index after the signing key, burned with it, so the name service
// that later authorises that key never meets a key that already signed.
// Success: "✅ {} ORBA verrouillés avec succès pour le réseau L2 {} !" with
// the amount locked (exact flames) and the network name as typed.
Outcome bridge_to_l2(const BridgeRequest& request);

// What the bridge screen runs: the deposit, once.
Outcome bridge_task(BridgeRequest request);

}  // namespace orbanite::ops
