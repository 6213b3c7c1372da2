// The one onion layer that carries a request with a body to the relay: the
// payload JSON sealed with AES-256-GCM under a Kyber-768 shared secret with
// the relay's public key.
#pragma once

#include <string>
#include <string_view>

#include "primitives/common/result.h"

namespace orbanite {

// "http://127.0.0.1:8100": the node as the relay reaches it.
inline constexpr std::string_view kNodeLocalAddress = "http://127.0.0.1:8100";

struct OnionPayload {
  std::string next_hop_address;
  std::string inner_data;

  // {"next_hop_address":"…","inner_data":"…"}, compact.
  std::string to_json() const;
};

struct OnionLayer {
  std::string kyber_capsule;      // hex of the 1,088-byte capsule
  std::string encrypted_payload;  // hex of nonce ‖ ciphertext ‖ tag

  // {"kyber_capsule":"…","encrypted_payload":"…"}, compact.
  std::string to_json() const;
};

// Fails with "Clé publique du nœud invalide" (odd length or not hex),
// "Erreur encapsulation Kyber" (not 1,184 bytes, or no randomness) or
// "Erreur de chiffrement AES Oignon".
Result<OnionLayer> wrap_onion_layer(std::string_view next_hop_address, std::string_view inner_data,
                                    std::string_view relay_key_hex);

}  // namespace orbanite
