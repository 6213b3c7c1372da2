/*
 * Checks onion layer sealing from both ends: wrap_onion_layer encrypts a next hop and a body to a
 * relay's Kyber public key, and a Relay helper holding the secret key reads them back. The path
 * back is hex decoding, decapsulation to a shared secret, then AES-256-GCM with that secret as the
 * key. Further cases pin the envelope text, the freshness of two layers made from equal input, and
 * the error given for an unusable key text.
 */
#include "wallet/net/onion.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cctype>
#include <string>

#include "primitives/aead/aes_gcm.h"
#include "primitives/common/encoding.h"
#include "primitives/kyber/kem.h"

namespace orbanite {
namespace {

struct Relay {
  kyber::KeyPair keys = kyber::keypair(kyber::thread_random_generator()).value();
  // Initialised from keys, so it must stay declared after it: members are built in declaration
  // order.
  std::string public_hex = hex_encode(keys.public_key);

  // What the relay reads out of a layer: the payload JSON text.
  std::string open(const OnionLayer& layer) const {
    const auto capsule = hex_decode(layer.kyber_capsule);
    const auto sealed = hex_decode(layer.encrypted_payload);
    if (!capsule || !sealed) return "<not hex>";
    // Kyber decapsulation with the wrong secret key yields an unrelated secret instead of an
    // error, so a mismatch shows up only at the GCM tag check below.
    auto secret = kyber::decapsulate(keys.secret_key, *capsule);
    if (!secret) return "<no secret>";
    const auto plain = aes256gcm_open(secret->view(), *sealed);
    if (!plain) return "<does not open>";
    return std::string(as_text(plain->view()));
  }
};

TEST(OnionLayer, RelayOpensThePayloadWrittenAsCompactJson) {
  const Relay relay;
  // The third body fixes the escaping: newline, tab, backslash and byte 0x01 are escaped, while
  // the slash, 0x7f and é pass through unchanged.
  const struct {
    std::string inner;
    std::string payload_json;
  } cases[] = {
      {R"({"fee":1,"tx_type":"Standard"})",
       R"({"next_hop_address":"http://127.0.0.1:8100/send_tx","inner_data":"{\"fee\":1,\"tx_type\":\"Standard\"}"})"},
      {"", R"({"next_hop_address":"http://127.0.0.1:8100/send_tx","inner_data":""})"},
      {"l1\nl2\t\\ /\x01\x7f é",
       "{\"next_hop_address\":\"http://127.0.0.1:8100/send_tx\",\"inner_data\":\"l1\\nl2\\t\\\\ /\\u0001\x7f é\"}"},
  };
  for (const auto& c : cases) {
    const auto layer = wrap_onion_layer("http://127.0.0.1:8100/send_tx", c.inner, relay.public_hex);
    ASSERT_TRUE(layer) << layer.error();
    EXPECT_EQ(relay.open(*layer), c.payload_json);
    // Sizes on the wire: the capsule, and 28 bytes of nonce and tag around the payload.
    EXPECT_EQ(layer->kyber_capsule.size(), 2176u);
    // Hex doubles the length: the empty body gives a 68-byte payload, so (68 + 28) * 2 = 192
    // digits.
    EXPECT_EQ(layer->encrypted_payload.size(), 2 * (c.payload_json.size() + 28));
    EXPECT_EQ(layer->kyber_capsule.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(layer->encrypted_payload.find_first_not_of("0123456789abcdef"), std::string::npos);
    // A standard JSON reader gets the body back byte for byte.
    EXPECT_EQ(nlohmann::json::parse(relay.open(*layer))["inner_data"].get<std::string>(), c.inner);
  }
}

TEST(OnionLayer, EnvelopeIsTheTwoMembersInOrder) {
  const OnionLayer layer{"ab12", "cd34"};
  EXPECT_EQ(layer.to_json(), R"({"kyber_capsule":"ab12","encrypted_payload":"cd34"})");
}

TEST(OnionLayer, TwoLayersOfOneBodyShareNothing) {
  const Relay relay;
  const auto first = wrap_onion_layer("http://127.0.0.1:8100/order", "{}", relay.public_hex);
  const auto second = wrap_onion_layer("http://127.0.0.1:8100/order", "{}", relay.public_hex);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->kyber_capsule, second->kyber_capsule);
  // 24 hex digits are the 12-byte nonce at the front of the sealed text.
  EXPECT_NE(first->encrypted_payload.substr(0, 24), second->encrypted_payload.substr(0, 24));  // nonce
  EXPECT_NE(first->encrypted_payload.substr(24), second->encrypted_payload.substr(24));       // ciphertext and tag
  // The difference lies in the encryption alone; both layers carry the same payload.
  EXPECT_EQ(relay.open(*first), relay.open(*second));
}

TEST(OnionLayer, LayerForAnotherKeyDoesNotOpen) {
  const Relay relay, other;
  const auto layer = wrap_onion_layer("http://127.0.0.1:8100/order", "{}", other.public_hex);
  ASSERT_TRUE(layer);
  EXPECT_EQ(relay.open(*layer), "<does not open>");
}

TEST(OnionLayer, RelayKeyTextsThatCannotBeUsed) {
  const Relay relay;
  std::string upper = relay.public_hex;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The key text fails in two stages: decoding the hex, then encapsulating to a key that must be
  // 1,184 bytes, or 2,368 digits. The case ending in " 0" has exactly 2,368 characters, so the
  // space is what refuses it, not the length. The empty text decodes to zero bytes and therefore
  // fails only at the second stage.
  const struct {
    std::string key;
    std::string error;  // empty: accepted
  } cases[] = {
      {relay.public_hex.substr(1), "Clé publique du nœud invalide"},                 // odd length
      {"zz" + relay.public_hex.substr(2), "Clé publique du nœud invalide"},          // not hex
      {relay.public_hex.substr(0, 2366) + " 0", "Clé publique du nœud invalide"},
      {relay.public_hex.substr(2), "Erreur encapsulation Kyber"},                   // 1,183 bytes
      {relay.public_hex + "00", "Erreur encapsulation Kyber"},                      // 1,185 bytes
      {"", "Erreur encapsulation Kyber"},
      {upper, ""},
  };
  for (const auto& c : cases) {
    const auto layer = wrap_onion_layer("http://127.0.0.1:8100/send_tx", "{}", c.key);
    if (c.error.empty()) {
      EXPECT_TRUE(layer) << layer.error();
    } else {
      // Stops here on an unexpected success, since error() is meaningful only for a failed result.
      ASSERT_FALSE(layer);
      EXPECT_EQ(layer.error(), c.error);
    }
  }
}

}  // namespace
}  // namespace orbanite
