/*
 * Checks the ChaCha keystream against independent sources: a vector file for 12 rounds and OpenSSL
 * for 20. Further tests tie the three entry points together: one-shot keystream, stateful stream
 * and single block must agree on the bytes, including where the block counter passes 32 bits.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <sstream>
#include <string>
#include <vector>

#include "primitives/chacha/chacha.h"
#include "primitives/common/encoding.h"
#include "tests/support/vectors.h"

namespace orbanite::chacha {
namespace {

struct KeystreamVector {
  Bytes key;
  Bytes stream;
};

std::vector<KeystreamVector> read_chacha12_vectors() {
  std::istringstream in(orbanite::testing::read_vector_file("chacha12.txt"));
  std::vector<KeystreamVector> vectors;
  std::string line;
  while (std::getline(in, line)) {
    // A key line opens a new vector and a stream line fills the latest one, so each key must come
    // before its stream. The offsets 6 and 9 are the lengths of the two prefixes.
    if (line.rfind("key = ", 0) == 0) vectors.push_back({*hex_decode(line.substr(6)), {}});
    if (line.rfind("stream = ", 0) == 0 && !vectors.empty()) vectors.back().stream = *hex_decode(line.substr(9));
  }
  return vectors;
}

TEST(ChaChaKeystream, TwelveRoundsMatchTheFile) {
  auto vectors = read_chacha12_vectors();
  ASSERT_EQ(vectors.size(), 2u);
  for (const auto& v : vectors) {
    // 128 bytes are two blocks, so the step from counter 0 to 1 is compared too.
    ASSERT_EQ(v.stream.size(), 128u);
    Bytes out(v.stream.size());
    chacha_keystream(v.key, 12, 0, 0, out);
    EXPECT_EQ(hex_encode(out), hex_encode(v.stream));
  }
}

Bytes openssl_chacha20(ByteView key, std::uint64_t nonce, std::uint32_t counter, std::size_t length) {
  // OpenSSL's IV: 32-bit counter, then 96 bits of nonce; with a counter that
  // stays below 2^32 that is our 64-bit counter followed by our 64-bit nonce.
  std::uint8_t iv[16] = {};
  // Both numbers are stored low byte first. Bytes 4 to 7 stay zero as the high half of the 64-bit
  // counter.
  for (int i = 0; i < 4; ++i) iv[i] = static_cast<std::uint8_t>(counter >> (8 * i));
  for (int i = 0; i < 8; ++i) iv[8 + i] = static_cast<std::uint8_t>(nonce >> (8 * i));
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EXPECT_EQ(EVP_EncryptInit_ex(ctx, EVP_chacha20(), nullptr, key.data(), iv), 1);
  // Encrypting zeros yields the bare keystream, since the cipher XORs it with the input.
  Bytes zeros(length), out(length);
  int written = 0;
  EXPECT_EQ(EVP_EncryptUpdate(ctx, out.data(), &written, zeros.data(), static_cast<int>(length)), 1);
  EXPECT_EQ(static_cast<std::size_t>(written), length);
  EVP_CIPHER_CTX_free(ctx);
  return out;
}

TEST(ChaChaKeystream, TwentyRoundsMatchOpenSsl) {
  struct Case {
    std::uint64_t nonce;
    std::uint32_t counter;
    std::size_t length;
  };
  // 1000 and 129 bytes end inside a block. 640 bytes from counter 0xfffffff0 take ten blocks, up
  // to 0xfffffff9, so OpenSSL's 32-bit counter does not wrap.
  const std::vector<Case> cases = {{0, 0, 64}, {0, 0, 1000}, {0x0706050403020100ULL, 1, 129}, {~0ULL, 0xfffffff0u, 640}};
  Bytes key(32);
  for (int i = 0; i < 32; ++i) key[i] = static_cast<std::uint8_t>(0xa0 + i);
  for (const auto& c : cases) {
    Bytes out(c.length);
    chacha_keystream(key, 20, c.nonce, c.counter, out);
    EXPECT_EQ(hex_encode(out), hex_encode(openssl_chacha20(key, c.nonce, c.counter, c.length)))
        << "nonce " << c.nonce << " counter " << c.counter;
  }
}

// Reading the stream in uneven pieces gives the same bytes as one read.
TEST(ChaChaKeystream, PiecewiseReadsContinueTheStream) {
  Bytes key(32, 0x42);
  Bytes whole(1000);
  chacha_keystream(key, 12, 0, 0, whole);
  ChaChaStream stream(key, 12);
  Bytes pieces;
  // The sizes add up to 1000. They stop inside a block, exactly on a boundary (1 + 63) and across
  // one (65), so leftover bytes must carry over between calls.
  const std::vector<std::size_t> sizes = {1, 63, 64, 65, 7, 128, 200, 472};
  for (std::size_t size : sizes) {
    Bytes piece(size);
    stream.generate(piece);
    pieces.insert(pieces.end(), piece.begin(), piece.end());
  }
  ASSERT_EQ(pieces.size(), whole.size());
  EXPECT_EQ(pieces, whole);
}

TEST(ChaChaKeystream, CounterCarriesIntoTheHighWord) {
  // Block 2^32 must use counter words (0, 1), not wrap to block 0.
  Bytes key(32, 1);
  std::uint8_t wrapped[kBlockBytes], first[kBlockBytes], after[2 * kBlockBytes];
  chacha_block(key.data(), 0, 0, 12, first);
  // chacha_block takes the counter before the nonce, while chacha_keystream takes the nonce first.
  chacha_block(key.data(), 1ULL << 32, 0, 12, wrapped);
  EXPECT_NE(Bytes(wrapped, wrapped + 64), Bytes(first, first + 64));
  // Two blocks starting at 2^32 - 1, so the second half of the output is block 2^32.
  chacha_keystream(key, 12, 0, 0xffffffffULL, after);
  EXPECT_EQ(Bytes(after + 64, after + 128), Bytes(wrapped, wrapped + 64));
}

TEST(ChaChaKeystream, WrongKeyLengthIsAPrecondition) {
  Bytes short_key(31);
  EXPECT_ANY_THROW(ChaChaStream(short_key, 12));
}

}  // namespace
}  // namespace orbanite::chacha
