/*
 * Seals a request body for the relay and writes the two JSON objects involved. wrap_onion_layer
 * serialises an OnionPayload, encrypts that text under a freshly encapsulated secret, and returns
 * the capsule and ciphertext as an OnionLayer, whose own to_json gives the body to post.
 */
#include "wallet/net/onion.h"

#include "primitives/aead/aes_gcm.h"
#include "primitives/common/encoding.h"
#include "primitives/json/writer.h"
#include "primitives/kyber/kem.h"

namespace orbanite {

std::string OnionPayload::to_json() const {
  json::Writer out;
  out.begin_object();
  json::write_string_field(out, "next_hop_address", next_hop_address);
  json::write_string_field(out, "inner_data", inner_data);
  out.end_object();
  return std::move(out).finish();
}

std::string OnionLayer::to_json() const {
  json::Writer out;
  out.begin_object();
  json::write_string_field(out, "kyber_capsule", kyber_capsule);
  json::write_string_field(out, "encrypted_payload", encrypted_payload);
  out.end_object();
  return std::move(out).finish();
}

Result<OnionLayer> wrap_onion_layer(std::string_view next_hop_address, std::string_view inner_data,
                                    std::string_view relay_key_hex) {
  const auto relay_key = hex_decode(relay_key_hex);
  if (!relay_key) return fail("Clé publique du nœud invalide");
  // Checked before encapsulating. A key of 100 hex digits decodes to 50 bytes, so it fails here
  // with the encapsulation message rather than as an invalid key.
  if (relay_key->size() != kyber::kPublicKeyBytes) return fail("Erreur encapsulation Kyber");

  // Run anew for each layer, so the same payload sealed twice is under two different secrets; the
  // relay recovers each one from its capsule.
  auto encapsulation = kyber::kyber_encapsulate(*relay_key, kyber::thread_random_generator());
  if (!encapsulation) return fail("Erreur encapsulation Kyber");

  const OnionPayload payload{std::string(next_hop_address), std::string(inner_data)};
  SecretString payload_text(payload.to_json());
  // The shared secret is the AES key as it is; the cipher context that held
  // its schedule is freed (and cleared) inside the seal.
  const auto sealed = aes256gcm_seal_random_nonce(encapsulation->shared_secret.view(), as_bytes(payload_text.view()));
  if (!sealed) return fail("Erreur de chiffrement AES Oignon");

  return OnionLayer{hex_encode(encapsulation->capsule), hex_encode(*sealed)};
}

}  // namespace orbanite
