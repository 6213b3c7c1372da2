// The wallet's Kyber-768 key pair as a pure function of its master seed, so
// that a restored wallet gets back the same address.
#pragma once

#include "primitives/common/bytes.h"
#include "primitives/kyber/kem.h"

namespace orbanite::kyber {

// Key generation drawing its 64 bytes (d, then z) from the ChaCha12 keystream
// keyed with the first 32 bytes of the master seed (counter from 0, nonce 0).
// master_seed must hold at least 32 bytes (precondition; the wallet's has 64).
KeyPair keypair_from_master_seed(ByteView master_seed);

}  // namespace orbanite::kyber
