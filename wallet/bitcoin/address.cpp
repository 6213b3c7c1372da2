/*
 * Hashes the public key and encodes the 20-byte result as a version 0 witness program.
 */
#include "wallet/bitcoin/address.h"

#include "primitives/precondition.h"
#include "wallet/bitcoin/bech32.h"
#include "wallet/bitcoin/hash160.h"

namespace orbanite::bitcoin {

std::string p2wpkh_address(std::string_view hrp, const CompressedPublicKey& public_key) {
  const Hash160 key_hash = hash160(public_key);
  auto address = segwit_address_encode(hrp, 0, key_hash);
  // Version 0 with 20 bytes is valid, so only hrp can fail here.
  require(address.has_value(), "invalid human-readable part for a P2WPKH address");
  return *std::move(address);
}

}  // namespace orbanite::bitcoin
