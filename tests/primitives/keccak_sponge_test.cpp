/*
 * Checks the SHA-3 and SHAKE functions against OpenSSL, which serves as the reference for digests
 * and for long output streams. Messages come from a fixed byte pattern, with lengths chosen around
 * the block sizes. The one-way sponge is tested one-shot, in uneven pieces and by whole blocks.
 * Where the four-way sponge is compiled in and the processor has AVX2, each of its streams is
 * compared with the same OpenSSL reference.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

#include "primitives/common/encoding.h"
#include "primitives/keccak/keccak.h"
#include "primitives/keccak/keccak_x4.h"

namespace orbanite::keccak {
namespace {

// For a fixed digest out_length must be that digest's own size, because EVP_DigestFinal_ex writes
// the whole digest whatever size was asked for. For the SHAKE functions any length may be
// requested.
Bytes openssl_digest(const char* name, ByteView message, std::size_t out_length) {
  EVP_MD* md = EVP_MD_fetch(nullptr, name, nullptr);
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  Bytes out(out_length);
  EXPECT_EQ(EVP_DigestInit_ex(ctx, md, nullptr), 1);
  EXPECT_EQ(EVP_DigestUpdate(ctx, message.data(), message.size()), 1);
  // Extendable-output functions need their own final call, which takes the wanted length; the
  // ordinary one reports a length instead.
  if (EVP_MD_get_flags(md) & EVP_MD_FLAG_XOF) {
    EXPECT_EQ(EVP_DigestFinalXOF(ctx, out.data(), out.size()), 1);
  } else {
    unsigned int length = 0;
    EXPECT_EQ(EVP_DigestFinal_ex(ctx, out.data(), &length), 1);
    EXPECT_EQ(length, out_length);
  }
  EVP_MD_CTX_free(ctx);
  EVP_MD_free(md);
  return out;
}

Bytes pattern(std::size_t length) {
  Bytes bytes(length);
  // 31 is odd, so the byte values repeat only after 256 positions. Neighbouring blocks of 72, 136
  // or 168 bytes therefore differ, and a skipped or repeated block changes the digest.
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + 7);
  return bytes;
}

// Message lengths around the rate boundaries, where padding goes wrong.
const std::vector<std::size_t> kLengths = {0, 1, 7, 8, 71, 72, 73, 135, 136, 137, 167, 168, 169, 1000, 4099};

TEST(KeccakSponge, FixedDigestsMatchOpenSsl) {
  for (std::size_t length : kLengths) {
    Bytes message = pattern(length);
    auto d256 = sha3_256(message);
    auto d512 = sha3_512(message);
    EXPECT_EQ(Bytes(d256.begin(), d256.end()), openssl_digest("SHA3-256", message, 32)) << length;
    EXPECT_EQ(Bytes(d512.begin(), d512.end()), openssl_digest("SHA3-512", message, 64)) << length;
  }
}

TEST(KeccakSponge, ShakeLongOutputsMatchOpenSsl) {
  for (std::size_t length : kLengths) {
    Bytes message = pattern(length);
    // 5,000 bytes is no multiple of either rate (29 blocks and 128 bytes at 168, 36 blocks and 104
    // bytes at 136), so the output takes many permutations and ends inside a block.
    Bytes out128(5000), out256(5000);
    Shake128 shake;
    shake.absorb(message);
    shake.squeeze(out128);
    shake256(out256, message);
    EXPECT_EQ(out128, openssl_digest("SHAKE128", message, 5000)) << length;
    EXPECT_EQ(out256, openssl_digest("SHAKE256", message, 5000)) << length;
  }
}

// Absorbing and squeezing in uneven pieces gives the one-shot stream.
TEST(KeccakSponge, IncrementalAbsorbAndSqueezeMatchOneShot) {
  const Bytes message = pattern(777);
  const Bytes expected = openssl_digest("SHAKE128", message, 3000);
  // The first four pieces leave 25 bytes in the block and the next 160 cross its edge at 168.
  // Later pieces are exactly one block, one byte more, and several blocks at once.
  const std::vector<std::size_t> pieces = {1, 3, 8, 13, 160, 168, 169, 5, 600};
  Shake128 sponge;
  std::size_t offset = 0;
  for (std::size_t i = 0; offset < message.size(); ++i) {
    // The last piece is cut to what is left: after 527 bytes the piece of 600 shrinks to 250.
    std::size_t n = std::min(pieces[i % pieces.size()], message.size() - offset);
    sponge.absorb(ByteView(message).subspan(offset, n));
    offset += n;
  }
  Bytes out;
  // Squeezing starts only after the whole message is absorbed. Each call must go on from the byte
  // where the last one stopped.
  for (std::size_t i = 0; out.size() < expected.size(); ++i) {
    Bytes piece(std::min(pieces[i % pieces.size()], expected.size() - out.size()));
    sponge.squeeze(piece);
    out.insert(out.end(), piece.begin(), piece.end());
  }
  EXPECT_EQ(out, expected);
}

TEST(KeccakSponge, BlockSqueezeContinuesTheStream) {
  const Bytes message = pattern(34);
  const Bytes expected = openssl_digest("SHAKE128", message, 5 * kShake128Rate);
  Shake128 sponge;
  sponge.absorb(message);
  Bytes out(5 * kShake128Rate);
  // The count is in blocks, not bytes, so the second call writes 3 * 168 = 504 bytes further on.
  // It has to produce blocks four and five, not start the stream again.
  sponge.squeeze_blocks(out.data(), 3);
  sponge.squeeze_blocks(out.data() + 3 * kShake128Rate, 2);
  EXPECT_EQ(out, expected);
}

TEST(KeccakSponge, EmptyMessageDigests) {
  // The expected text is written out here, so this check does not depend on OpenSSL. An empty
  // message still goes through one padded block.
  EXPECT_EQ(hex_encode(sha3_256({})), "a7ffc6f8bf1ed76651c14756a061d662f580ff4de43b49fa82d80a4b80f8434a");
  Bytes out(32);
  shake256(out, {});
  EXPECT_EQ(hex_encode(out), "46b9dd2b0ba88d13233b3feb743eeb243fcd52ea62b81b82b50c27646ed5762f");
}

#if ORBANITE_KECCAK_X4
// The four-way sponge must give, stream by stream, the one-way output.
TEST(KeccakSponge, FourWayMatchesOneWay) {
  // The preprocessor guard only says that the code was built. The processor running the test may
  // still lack AVX2, so this has to be asked before any four-way call.
  if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2 on this processor";
  struct Case {
    std::size_t rate;
    std::size_t length;
  };
  for (const Case& c : std::vector<Case>{{kShake128Rate, 34}, {kShake256Rate, 33}, {kShake128Rate, 0}, {kShake256Rate, 135}}) {
    Bytes messages[4];
    const std::uint8_t* inputs[4];
    Bytes outputs[4];
    std::uint8_t* out_pointers[4];
    for (int k = 0; k < 4; ++k) {
      messages[k] = pattern(c.length);
      // Adding 17 * k gives each stream its own message, so swapped or mixed lanes show up as a
      // wrong digest. With length 0 the four messages are the same.
      for (auto& b : messages[k]) b = static_cast<std::uint8_t>(b + 17 * k);
      inputs[k] = messages[k].data();
      // The size is set before the pointer is taken, since a later resize could move the buffer
      // and leave the pointer dangling.
      outputs[k].resize(3 * c.rate);
      out_pointers[k] = outputs[k].data();
    }
    ShakeX4 sponge(c.rate, inputs, c.length);
    sponge.squeeze_blocks(out_pointers, 2);
    // The test moves the pointers on by the two blocks already written, so the next call fills the
    // third.
    for (int k = 0; k < 4; ++k) out_pointers[k] += 2 * c.rate;
    sponge.squeeze_blocks(out_pointers, 1);
    for (int k = 0; k < 4; ++k) {
      const char* name = c.rate == kShake128Rate ? "SHAKE128" : "SHAKE256";
      EXPECT_EQ(outputs[k], openssl_digest(name, messages[k], 3 * c.rate)) << name << " stream " << k;
    }
  }
}

// Four messages of one length through each fixed-output sponge, around the
// block boundaries and at the capsule length the candidate test hashes.
TEST(KeccakSponge, FourWayFixedDigestsMatchOpenSsl) {
  if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2 on this processor";
  struct Digest {
    const char* name;
    std::size_t rate;
    std::uint8_t domain;
    std::size_t out_length;
  };
  // At this output length SHA3-256 and SHAKE256 share the same rate and size, so only the domain
  // byte, 0x06 or 0x1f, keeps their results apart.
  const std::vector<Digest> digests = {
      {"SHA3-256", kSha3_256Rate, 0x06, 32}, {"SHA3-512", kSha3_512Rate, 0x06, 64}, {"SHAKE256", kShake256Rate, 0x1f, 32}};
  std::vector<std::size_t> lengths = kLengths;
  // 1088 is 8 * 136, so at that rate the padding takes a whole extra block, while at 72 it follows
  // 8 leftover bytes.
  lengths.push_back(1088);
  for (const Digest& d : digests) {
    for (std::size_t length : lengths) {
      Bytes messages[4], outputs[4];
      const std::uint8_t* inputs[4];
      std::uint8_t* out_pointers[4];
      for (int k = 0; k < 4; ++k) {
        messages[k] = pattern(length);
        // k + 1 is never zero, so all four messages differ from the plain pattern and from one
        // another, except when the length is 0.
        for (auto& b : messages[k]) b = static_cast<std::uint8_t>(b ^ (k + 1));
        inputs[k] = messages[k].data();
        outputs[k].resize(d.out_length);
        out_pointers[k] = outputs[k].data();
      }
      sponge_x4(d.rate, d.domain, inputs, length, out_pointers, d.out_length);
      for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(outputs[k], openssl_digest(d.name, messages[k], d.out_length)) << d.name << " " << length << " " << k;
      }
    }
  }
}
#endif

}  // namespace
}  // namespace orbanite::keccak
