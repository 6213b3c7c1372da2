// ECDSA over secp256k1 as Bitcoin inputs carry it: libsecp256k1's RFC 6979
// deterministic nonce without extra entropy, the low-S form it always
// produces, strict DER, then the hash-type byte.
#pragma once

#include "primitives/common/bytes.h"
#include "primitives/common/hash.h"

namespace orbanite::bitcoin {

// DER signature (at most 71 bytes, low S) followed by SIGHASH_ALL. The key
// must be a valid secp256k1 secret key: anything else is a broken
// precondition.
Bytes sign_sighash_all(ByteView private_key, const Sha256Digest& sighash);

}  // namespace orbanite::bitcoin
