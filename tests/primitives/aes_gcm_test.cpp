/*
 * Seals and opens byte strings with AES-256-GCM and pins the payload layout: 12 nonce bytes, the
 * ciphertext, then a 16-byte tag. One test fixes the nonce to compare exact bytes; the other uses
 * a random nonce and checks the refusals.
 */
#include "primitives/aead/aes_gcm.h"

#include <gtest/gtest.h>

#include "primitives/common/encoding.h"

namespace orbanite {
namespace {

// Published GCM test case 14: AES-256, zero key, zero 12-byte IV, one zero
// block, no associated data.
TEST(AesGcm, MatchesPublishedCaseInTheNonceFirstLayout) {
  const Bytes key(32, 0);
  const Bytes nonce(12, 0);
  const Bytes plaintext(16, 0);
  const auto payload = aes256gcm_seal(key, nonce, plaintext);
  ASSERT_TRUE(payload);
  EXPECT_EQ(hex_encode(*payload),
            "000000000000000000000000"
            "cea7403d4d606b6e074ec5d3baf39d18"
            "d0d1c8a799996bf0265b98b5d48ab919");
  const auto opened = aes256gcm_open(key, *payload);
  ASSERT_TRUE(opened);
  EXPECT_EQ(Bytes(opened->view().begin(), opened->view().end()), plaintext);
}

TEST(AesGcm, RefusesWrongLengthsAndAlteredPayloads) {
  const Bytes key(32, 7);
  const auto payload = aes256gcm_seal_random_nonce(key, as_bytes("memo"));
  ASSERT_TRUE(payload);
  EXPECT_EQ(payload->size(), 12u + 4u + 16u);
  // One flipped bit per position walks through nonce, ciphertext and tag, and opening must fail
  // for each.
  for (std::size_t i = 0; i < payload->size(); ++i) {
    Bytes altered = *payload;
    altered[i] ^= 1;
    EXPECT_FALSE(aes256gcm_open(key, altered)) << "byte " << i;
  }
  EXPECT_FALSE(aes256gcm_open(Bytes(31, 7), *payload));
  // A nonce and a tag alone take 28 bytes, so 27 is one too short.
  EXPECT_FALSE(aes256gcm_open(key, Bytes(27, 0)));
  EXPECT_FALSE(aes256gcm_seal(Bytes(33, 0), Bytes(12, 0), as_bytes("x")));
  EXPECT_FALSE(aes256gcm_seal(key, Bytes(11, 0), as_bytes("x")));
  // Empty plaintext is valid: the result is present but holds no bytes.
  const auto empty = aes256gcm_seal_random_nonce(key, {});
  ASSERT_TRUE(empty);
  const auto opened_empty = aes256gcm_open(key, *empty);
  ASSERT_TRUE(opened_empty);
  EXPECT_TRUE(opened_empty->empty());
}

}  // namespace
}  // namespace orbanite
