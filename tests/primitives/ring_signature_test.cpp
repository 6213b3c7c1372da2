/*
 * Checks ring signatures over a list of texts: a running SHA-512 over the ring gives the root, and
 * the signature uses the pepper named by the text at the signer's position. build_ring_signature
 * takes a finished ring as given, even with a foreign text at that position. sign_input_ring puts
 * the signer's own text among the decoys first and refuses a key pair whose text belongs to
 * another key. Key pairs are random, so the tests compare relations between values instead of
 * stored signatures.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "primitives/common/encoding.h"
#include "primitives/common/hash.h"
#include "primitives/precondition.h"
#include "primitives/ring/ring.h"
#include "primitives/wots/wots.h"
#include "tests/support/wots_verifier.h"

namespace orbanite {
namespace {

// Gives the hex text of the digest. Each later step of the running hash takes this text as input,
// not the raw digest bytes.
std::string sha512_hex(std::string_view text) { return hex_encode(sha512(as_bytes(text))); }

// Fixed pattern, so signing and verifying in separate calls see the same digest. The cast keeps
// the low byte: index 7 gives 7 * 37 + 5 = 264, stored as 8.
Sha512Digest test_digest() {
  Sha512Digest d;
  for (std::size_t i = 0; i < d.size(); ++i) d[i] = static_cast<std::uint8_t>(i * 37 + 5);
  return d;
}

const Bytes kSecretKey(2400, 0x3c);

TEST(HashPair, IsTheDigestOfBothTextsJoined) {
  EXPECT_EQ(hash_pair("ab", "c"), sha512_hex("abc"));
  EXPECT_EQ(hash_pair("", ""), sha512_hex(""));
}

struct RunningHashCase {
  std::vector<std::string> ring;
  std::size_t position;
  std::string root;
  std::vector<std::string> proof;
};

// The running hash starts from the first text unhashed; the proof is the
// running value just before the signer's position (none at position 0).
TEST(RingSignature, RunningHashAndProof) {
  const std::string a = "aa", b = "bb", c = "cc", d = "dd";
  const std::string ab = sha512_hex(a + b);
  const std::string abc = sha512_hex(ab + c);
  const std::string abcd = sha512_hex(abc + d);
  // For four texts at position 2, the proof is the hash over the first two, and the root still
  // runs on through the third and fourth. At position 1 the proof is the first text itself, since
  // nothing has been hashed yet. The root does not depend on the position.
  const RunningHashCase cases[] = {
      {{a}, 0, a, {}},
      {{a, b}, 0, ab, {}},
      {{a, b}, 1, ab, {a}},
      {{a, b, c, d}, 2, abcd, {ab}},
      {{a, b, c, d}, 3, abcd, {abc}},
  };
  // One key pair serves all cases, because root and proof come from the ring texts alone. None of
  // these rings holds the signer's text, and the builder accepts that.
  const WotsKeypair signer = wots_keygen_random();
  for (const RunningHashCase& k : cases) {
    const MpcRingSignature sig =
        build_ring_signature(signer.secret_chains, test_digest(), k.ring, k.position, as_bytes("x"), kSecretKey);
    EXPECT_EQ(sig.ring_root, k.root) << "ring of " << k.ring.size() << " at " << k.position;
    EXPECT_EQ(sig.merkle_proof, k.proof) << "ring of " << k.ring.size() << " at " << k.position;
    EXPECT_EQ(sig.ring_decoys, k.ring);
  }
}

// The key image hashes the capsule's hex text as it stands, not its bytes.
TEST(RingSignature, KeyImageOfTheCapsuleTextAndTheSecretKey) {
  const std::string capsule = "c0ffee";
  // The six characters of the capsule go in front of the secret key. Decoding them as hex first
  // would give three bytes and another digest.
  Bytes message(capsule.begin(), capsule.end());
  message.insert(message.end(), kSecretKey.begin(), kSecretKey.end());
  const std::string expected = hex_encode(sha512(message));
  EXPECT_EQ(output_key_image(capsule, kSecretKey), expected);

  const WotsKeypair signer = wots_keygen_random();
  const std::vector<std::string> ring = {signer.public_key};
  // The builder receives the capsule as bytes, output_key_image as text; both must lead to the
  // same key image.
  EXPECT_EQ(build_ring_signature(signer.secret_chains, test_digest(), ring, 0, as_bytes(capsule), kSecretKey).key_image,
            expected);
  EXPECT_NE(output_key_image("c0ffef", kSecretKey), expected);
}

TEST(RingSignature, OwnTextAtThePositionGivesAVerifyingSignature) {
  const WotsKeypair signer = wots_keygen_random();
  std::vector<std::string> ring;
  for (int i = 0; i < 5; ++i) ring.push_back(wots_keygen_random().public_key);
  // The signer's text must stand exactly at the position passed below, since the pepper used for
  // signing is read from there.
  ring[3] = signer.public_key;
  const MpcRingSignature sig =
      build_ring_signature(signer.secret_chains, test_digest(), ring, 3, as_bytes("cap"), kSecretKey);
  EXPECT_TRUE(testing::wots_signature_verifies(sig.real_wots_sig.chains, signer.public_key, test_digest()));
}

TEST(RingSignature, SignerPositionOutsideTheRingIsRefused) {
  const WotsKeypair signer = wots_keygen_random();
  const std::vector<std::string> ring = {signer.public_key, "other"};
  // A ring of two has positions 0 and 1, so 2 is the first one refused. In an empty ring even
  // position 0 is outside.
  EXPECT_THROW((void)build_ring_signature(signer.secret_chains, test_digest(), ring, 2, {}, {}), PreconditionError);
  EXPECT_THROW((void)build_ring_signature(signer.secret_chains, test_digest(), {}, 0, {}, {}), PreconditionError);
}

// names_pepper tells whether the text yields the 32 bytes of its hex part; otherwise the expected
// pepper is the value-initialized one.
struct PepperCase {
  const char* name;
  std::string text;
  bool names_pepper;
};

TEST(RingTextPepper, OnlyAHexPartOfThirtyTwoBytesBeforeTheOnlyUnderscore) {
  const std::string hex64 = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
  std::string upper = hex64;
  // The cast to unsigned char is needed because std::toupper is undefined for negative values
  // other than EOF.
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  // Only the part before the underscore has to be well formed: "x" or nothing after it is
  // accepted. The false cases each break one rule, such as 66 digits, which are valid hex but make
  // 33 bytes, or a second underscore after a good hex part.
  const PepperCase cases[] = {
      {"key text", hex64 + "_" + std::string(128, 'e'), true},
      {"capital hex", upper + "_x", true},
      {"empty digest part", hex64 + "_", true},
      {"no underscore", hex64 + std::string(128, 'e'), false},
      {"two underscores", hex64 + "_ab_cd", false},
      {"63 digits", hex64.substr(1) + "_ab", false},
      {"66 digits", hex64 + "ab_ab", false},
      {"not hex", "zz" + hex64.substr(2) + "_ab", false},
      {"empty", "", false},
  };
  const Bytes expected = *hex_decode(hex64);
  for (const PepperCase& c : cases) {
    const WotsPepper pepper = ring_text_pepper(c.text);
    if (c.names_pepper) {
      EXPECT_EQ(Bytes(pepper.begin(), pepper.end()), expected) << c.name;
    } else {
      EXPECT_EQ(pepper, WotsPepper{}) << c.name;
    }
  }
}

// A foreign text at the signer's position signs with its pepper (here none,
// so zero bytes), whatever the key pair's own.
TEST(RingSignature, ForeignTextAtThePositionSignsWithItsPepper) {
  const WotsKeypair signer = wots_keygen_random();
  const std::vector<std::string> ring = {"no-underscore-here"};
  const MpcRingSignature sig = build_ring_signature(signer.secret_chains, test_digest(), ring, 0, {}, {});
  // Comparing the chains directly shows which pepper was used, and relies on wots_sign giving the
  // same result for the same input.
  EXPECT_EQ(sig.real_wots_sig.chains, wots_sign(signer.secret_chains, WotsPepper{}, test_digest()));
  // The key pair has a pepper of its own, so a signature made with another one does not lead back
  // to its public key.
  EXPECT_FALSE(testing::wots_signature_verifies(sig.real_wots_sig.chains, signer.public_key, test_digest()));
}

// The position counts in the finished ring, so it may equal the number of decoys, which puts the
// signer last.
struct InsertCase {
  std::size_t decoys;
  std::size_t position;
};

// The builders' form: the signer's own text goes in at the asked position,
// the decoys keep their order around it, and the signature verifies.
TEST(SignInputRing, InsertsTheSignersTextAndVerifies) {
  const WotsKeypair signer = wots_keygen_random();
  // Covers a ring of the signer alone, then the front, the middle and the end of three decoys, and
  // a ring of 64.
  const InsertCase cases[] = {{0, 0}, {3, 0}, {3, 2}, {3, 3}, {63, 40}};
  for (const InsertCase& c : cases) {
    std::vector<std::string> decoys;
    for (std::size_t i = 0; i < c.decoys; ++i) decoys.push_back("decoy" + std::to_string(i));
    const MpcRingSignature sig = sign_input_ring(signer, test_digest(), decoys, c.position, "cap", kSecretKey);
    // Stops the test on a wrong size, because the next lines index and erase at the position.
    ASSERT_EQ(sig.ring_decoys.size(), c.decoys + 1);
    EXPECT_EQ(sig.ring_decoys[c.position], signer.public_key);
    // With the signer's entry taken out, the remaining texts must equal the decoys in their
    // original order.
    std::vector<std::string> rest = sig.ring_decoys;
    rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(c.position));
    EXPECT_EQ(rest, decoys);
    // At position 0 nothing precedes the signer, so there is no running value to give as proof.
    EXPECT_EQ(sig.merkle_proof.size(), c.position == 0 ? 0u : 1u);
    EXPECT_EQ(sig.key_image, output_key_image("cap", kSecretKey));
    EXPECT_TRUE(testing::wots_signature_verifies(sig.real_wots_sig.chains, signer.public_key, test_digest()))
        << c.decoys << " decoys, position " << c.position;
  }
}

TEST(SignInputRing, RefusesAPositionPastTheEndAndAKeyWhoseTextLies) {
  const WotsKeypair signer = wots_keygen_random();
  // Two decoys allow positions 0 to 2; 3 would leave a gap.
  const std::vector<std::string> decoys = {"a", "b"};
  EXPECT_THROW((void)sign_input_ring(signer, test_digest(), decoys, 3, "cap", kSecretKey), PreconditionError);

  // The secrets stay those of the new pair while the text is the first signer's. Position 0 is
  // valid here, so the refusal can only come from the mismatch.
  WotsKeypair tampered = wots_keygen_random();
  tampered.public_key = signer.public_key;  // text of another key's pepper
  EXPECT_THROW((void)sign_input_ring(tampered, test_digest(), decoys, 0, "cap", kSecretKey), PreconditionError);
}

}  // namespace
}  // namespace orbanite
