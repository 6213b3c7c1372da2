/*
 * Builds the ring signature of a spent input. sign_input_ring puts the signer's public-key text
 * among the decoys and passes the ring to build_ring_signature, which signs the digest, folds the
 * ring's texts into one root and adds the key image. Hashes travel as hex text, so each later step
 * of the fold hashes 128 digits, not 64 raw bytes.
 */
#include "primitives/ring/ring.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "primitives/common/encoding.h"
#include "primitives/precondition.h"

namespace orbanite {

std::string hash_pair(std::string_view first, std::string_view second) {
  return hex_encode(sha512({as_bytes(first), as_bytes(second)}));
}

std::string key_image(ByteView first, ByteView second) { return hex_encode(sha512({first, second})); }

std::string output_key_image(std::string_view kyber_capsule, ByteView kyber_secret_key) {
  return key_image(as_bytes(kyber_capsule), kyber_secret_key);
}

WotsPepper ring_text_pepper(std::string_view ring_text) {
  WotsPepper pepper{};
  // Failure is silent: a wrong count of underscores, bad hex or a wrong length all return the zero
  // pepper.
  if (std::count(ring_text.begin(), ring_text.end(), '_') != 1) return pepper;
  const std::optional<Bytes> decoded = hex_decode(ring_text.substr(0, ring_text.find('_')));
  if (decoded && decoded->size() == pepper.size()) std::memcpy(pepper.data(), decoded->data(), pepper.size());
  return pepper;
}

MpcRingSignature build_ring_signature(std::span<const SecretBytes> secret_chains, const Sha512Digest& digest,
                                      std::span<const std::string> ring, std::size_t signer_position,
                                      ByteView key_image_first, ByteView key_image_second) {
  // This also rules out an empty ring, which ring[0] below relies on.
  require(signer_position < ring.size(), "ring signer position outside the ring");
  MpcRingSignature signature;
  signature.real_wots_sig.chains = wots_sign(secret_chains, ring_text_pepper(ring[signer_position]), digest);

  // The running value starts as the first text itself, unhashed.
  std::string running = ring[0];
  for (std::size_t j = 1; j < ring.size(); ++j) {
    // The proof is the fold of all texts before the signer's: for position 2 it is
    // hash_pair(ring[0], ring[1]), for position 1 it is ring[0] itself, and for position 0 it
    // stays empty.
    if (j == signer_position) signature.merkle_proof.push_back(running);
    running = hash_pair(running, ring[j]);
  }
  signature.ring_root = std::move(running);
  signature.key_image = key_image(key_image_first, key_image_second);
  signature.ring_decoys.assign(ring.begin(), ring.end());
  return signature;
}

MpcRingSignature sign_input_ring(const WotsKeypair& signer, const Sha512Digest& digest,
                                 std::span<const std::string> decoys, std::size_t signer_position,
                                 std::string_view spent_kyber_capsule, ByteView kyber_secret_key) {
  // Equality is allowed here: position decoys.size() puts the signer after the last decoy.
  require(signer_position <= decoys.size(), "ring signer position outside the ring");
  // build_ring_signature reads the pepper back from the ring text, so the text and the key pair
  // must agree before signing.
  require(ring_text_pepper(signer.public_key) == signer.pepper, "signer key text does not carry its pepper");
  std::vector<std::string> ring;
  ring.reserve(decoys.size() + 1);
  ring.insert(ring.end(), decoys.begin(), decoys.begin() + static_cast<std::ptrdiff_t>(signer_position));
  ring.push_back(signer.public_key);
  ring.insert(ring.end(), decoys.begin() + static_cast<std::ptrdiff_t>(signer_position), decoys.end());
  return build_ring_signature(signer.secret_chains, digest, ring, signer_position, as_bytes(spent_kyber_capsule),
                              kyber_secret_key);
}

}  // namespace orbanite
