/*
 * Checks the PBKDF2-HMAC-SHA256 code against fixed answers and against OpenSSL. The parameterised
 * suite runs its cases once for the portable and once for the SHA-NI compression, with ours()
 * naming the path explicitly and openssl_pbkdf2() giving the independent result. A last plain test
 * covers the call that takes no path and returns the key as secret bytes.
 */
#include "primitives/pbkdf2/pbkdf2.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>
#include <string>

#include "primitives/common/encoding.h"
#include "primitives/pbkdf2/sha256_compress.h"
#include "primitives/precondition.h"

namespace orbanite {
namespace {

using pbkdf2_detail::Sha256Path;

// OpenSSL takes its sizes as int, so lengths and iterations must stay below 2^31. A failed call is
// reported by the nonfatal check, and the buffer is still returned to the caller.
Bytes openssl_pbkdf2(ByteView password, ByteView salt, std::uint32_t iterations, std::size_t length) {
  Bytes out(length);
  const int ok = PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(password.data()), static_cast<int>(password.size()),
                                   salt.data(), static_cast<int>(salt.size()), static_cast<int>(iterations),
                                   EVP_sha256(), static_cast<int>(length), out.data());
  EXPECT_EQ(ok, 1);
  return out;
}

Bytes ours(Sha256Path path, ByteView password, ByteView salt, std::uint32_t iterations, std::size_t length) {
  Bytes out(length);
  pbkdf2_detail::pbkdf2_hmac_sha256_on(path, password, salt, iterations, out);
  return out;
}

class Pbkdf2Path : public ::testing::TestWithParam<Sha256Path> {
 protected:
  void SetUp() override {
    // Skipping here keeps the test body from running, which matters because SHA-NI instructions
    // fault on a processor that lacks them.
    if (!pbkdf2_detail::sha256_path_available(GetParam())) GTEST_SKIP() << "no SHA-NI on this processor";
  }
};

// The compression alone: one padded block of "abc".
TEST_P(Pbkdf2Path, CompressionGivesTheKnownDigestOfAbc) {
  // The first word packs 0x61 0x62 0x63, then the padding byte 0x80, in big-endian order. The last
  // word is the message length in bits, 3 * 8 = 24.
  std::uint32_t block[16] = {0x61626380};
  block[15] = 24;
  std::uint32_t state[8];
  // The compression works in place, so it gets a copy and the shared initial values stay
  // untouched.
  std::copy(std::begin(pbkdf2_detail::kSha256Initial), std::end(pbkdf2_detail::kSha256Initial), state);
  if (GetParam() == Sha256Path::sha_ni) {
    pbkdf2_detail::sha256_compress_sha_ni(state, block);
  } else {
    pbkdf2_detail::sha256_compress_portable(state, block);
  }
  const std::uint32_t expected[8] = {0xba7816bf, 0x8f01cfea, 0x414140de, 0x5dae2223,
                                     0xb00361a3, 0x96177a9c, 0xb410ff61, 0xf20015ad};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(state[i], expected[i]) << i;
}

TEST_P(Pbkdf2Path, KnownAnswers) {
  struct Case {
    std::string password;
    std::string salt;
    std::uint32_t iterations;
    std::size_t length;
    const char* hex;
  };
  // The 40-byte case needs two SHA-256 outputs, 32 bytes and then 8 of the second. The last case
  // holds zero bytes, so its strings are built with explicit lengths; a plain literal would end at
  // "pass".
  const Case cases[] = {
      {"password", "salt", 1, 32, "1205e6fc161dddfb14f8287977a37bcd63783cab6d92f937beb974ae29ac28af"},
      {"password", "salt", 2, 32, "ae47278a53b4057655595c429dcdabb20d3bd8ece4dcaa1d80193424c1e15c69"},
      {"password", "salt", 4096, 32, "c5e99f135ad1f1ab1a7a8b1647f2e6c444cbc2788dc83cdd2b05aa5405d79f43"},
      {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 40,
       "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9"},
      {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, 16, "89b69d0516f829893c696226650a8687"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hex_encode(ours(GetParam(), as_bytes(c.password), as_bytes(c.salt), c.iterations, c.length)), c.hex)
        << c.password << " " << c.iterations;
  }
}

// Random passwords (empty, shorter than, equal to and longer than the
// 64-byte block, which is then hashed first), salts across block edges,
// iteration counts and output lengths over several blocks with a partial last.
TEST_P(Pbkdf2Path, EqualsOpenSslOnRandomInputs) {
  // A fixed seed gives both paths the same inputs and lets a failing trial be repeated.
  std::mt19937_64 rng(41);
  auto random_bytes_of = [&](std::size_t size) {
    Bytes out(size);
    for (auto& b : out) b = static_cast<std::uint8_t>(rng());
    return out;
  };
  for (int trial = 0; trial < 300; ++trial) {
    const std::size_t password_size = trial < 4 ? std::size_t{63} + trial : rng() % 150;  // 63 .. 66 first
    const Bytes password = random_bytes_of(password_size);
    const Bytes salt = random_bytes_of(rng() % 130);
    // Trials 0, 50, 100 and so on run 2000 iterations, the others 1 to 40, which keeps 300 trials
    // quick. Adding 1 avoids the refused count of zero.
    const auto iterations = static_cast<std::uint32_t>(trial % 50 == 0 ? 2000 : 1 + rng() % 40);
    // Up to 100 bytes, which is three full 32-byte blocks and 4 bytes of a fourth.
    const std::size_t length = 1 + rng() % 100;
    ASSERT_EQ(hex_encode(ours(GetParam(), password, salt, iterations, length)),
              hex_encode(openssl_pbkdf2(password, salt, iterations, length)))
        << "trial " << trial << " password " << password_size << " salt " << salt.size() << " iterations "
        << iterations << " length " << length;
  }
}

// The vault's own form: 100,000 iterations, 16-byte salt, 32-byte key.
TEST_P(Pbkdf2Path, EqualsOpenSslAtTheVaultIterations) {
  const Bytes salt = hex_decode("000102030405060708090a0b0c0d0e0f").value();
  const std::string password = "mot de passe été";
  EXPECT_EQ(ours(GetParam(), as_bytes(password), salt, 100000, 32), openssl_pbkdf2(as_bytes(password), salt, 100000, 32));
}

TEST_P(Pbkdf2Path, RefusesZeroIterationsAndEmptyOutput) {
  Bytes out(32);
  EXPECT_THROW(pbkdf2_detail::pbkdf2_hmac_sha256_on(GetParam(), as_bytes("p"), as_bytes("s"), 0, out),
               PreconditionError);
  // The iteration count is valid here, so the empty output is what must cause the throw.
  EXPECT_THROW(pbkdf2_detail::pbkdf2_hmac_sha256_on(GetParam(), as_bytes("p"), as_bytes("s"), 1,
                                                    std::span<std::uint8_t>()),
               PreconditionError);
}

INSTANTIATE_TEST_SUITE_P(Paths, Pbkdf2Path, ::testing::Values(Sha256Path::portable, Sha256Path::sha_ni),
                         [](const auto& info) { return std::string(info.param == Sha256Path::sha_ni ? "ShaNi" : "Portable"); });

TEST(Pbkdf2, SecretFormEqualsTheFastestPath) {
  const Bytes salt(16, 0xab);
  const SecretBytes key = pbkdf2_hmac_sha256("correct horse", salt, 1000, 32);
  EXPECT_EQ(hex_encode(key), hex_encode(openssl_pbkdf2(as_bytes("correct horse"), salt, 1000, 32)));
}

}  // namespace
}  // namespace orbanite
