/*
 * Signs a transaction digest with secp256k1 and returns the bytes a Bitcoin input carries: the DER
 * signature followed by the sighash type. The nonce is derived from key and digest, so signing the
 * same pair again gives the same bytes.
 */
#include "operations/btc_payment/btc_signing.h"

#include <secp256k1.h>

#include "operations/btc_payment/btc_transaction.h"
#include "primitives/precondition.h"
#include "wallet/bitcoin/secp256k1_context.h"

namespace orbanite::bitcoin {

Bytes sign_sighash_all(ByteView private_key, const Sha256Digest& sighash) {
  require(private_key.size() == 32, "a secp256k1 secret key is 32 bytes");
  secp256k1_context* context = secp256k1_thread_context();
  secp256k1_ecdsa_signature signature;
  // A null nonce function is libsecp256k1's RFC 6979 default.
  const int signed_ok =
      secp256k1_ecdsa_sign(context, &signature, sighash.data(), private_key.data(), nullptr, nullptr);
  require(signed_ok == 1, "ECDSA signing refused the secret key");
  // The largest DER signature: two integers of up to 33 bytes with 2-byte headers, plus a 2-byte
  // outer header. der_size goes in as capacity and comes back as the length used.
  Bytes der(72);
  std::size_t der_size = der.size();
  const int serialized = secp256k1_ecdsa_signature_serialize_der(context, der.data(), &der_size, &signature);
  require(serialized == 1, "DER serialization of a signature failed");
  der.resize(der_size);
  der.push_back(kSighashAll);
  return der;
}

}  // namespace orbanite::bitcoin
