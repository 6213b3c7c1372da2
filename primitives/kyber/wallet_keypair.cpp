/*
 * Stretches the master seed's first 32 bytes into all the randomness keypair_derand consumes; seed
 * bytes after those do not affect the key pair.
 */
#include "primitives/kyber/wallet_keypair.h"

#include "primitives/chacha/chacha.h"
#include "primitives/precondition.h"

namespace orbanite::kyber {

KeyPair keypair_from_master_seed(ByteView master_seed) {
  require(master_seed.size() >= chacha::kKeyBytes, "master seed of at least 32 bytes");
  SecretBytes random(kKeypairRandomBytes);
  chacha::chacha_keystream(master_seed.first(chacha::kKeyBytes), 12, 0, 0, random.span());
  return keypair_derand(random);
}

}  // namespace orbanite::kyber
