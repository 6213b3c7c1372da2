// Compression must be the exact rounding round(u * 2^d / q) mod 2^d for every
// coefficient: a rounding slip changes a capsule nibble only rarely, which a
// handful of known answers can miss.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "primitives/kyber/params.h"
#include "primitives/kyber/poly.h"

namespace orbanite::kyber {
namespace {

std::uint32_t exact_compress(int u, int bits) { return static_cast<std::uint32_t>(((u << bits) + kQ / 2) / kQ) & ((1u << bits) - 1); }

// Each coefficient u of [0, q), also given as its negative representative
// u - q, which the encoders must map back first.
template <typename Check>
void for_each_coefficient_batch(Check check) {
  for (int base = -kQ + 1; base < kQ; base += kN) {
    Poly p;
    for (int i = 0; i < kN; ++i) p.coeffs[i] = static_cast<std::int16_t>(std::min(base + i, kQ - 1));
    check(p);
  }
}

int canonical(int c) { return c < 0 ? c + kQ : c; }

TEST(KyberPoly, FourBitCompressionIsExactRounding) {
  for_each_coefficient_batch([](const Poly& p) {
    std::uint8_t out[kPolyCompressedBytes];
    poly_compress(out, p);
    for (int i = 0; i < kN; ++i) {
      const std::uint32_t got = (out[i / 2] >> (4 * (i % 2))) & 15;
      ASSERT_EQ(got, exact_compress(canonical(p.coeffs[i]), 4)) << p.coeffs[i];
    }
  });
}

TEST(KyberPoly, TenBitCompressionIsExactRounding) {
  for_each_coefficient_batch([](const Poly& p) {
    PolyVec v{p, p, p};
    std::uint8_t out[kPolyVecCompressedBytes];
    polyvec_compress(out, v);
    for (int i = 0; i < kN; ++i) {
      const int bit = 10 * i;
      const std::uint32_t got = ((out[bit / 8] | (out[bit / 8 + 1] << 8)) >> (bit % 8)) & 0x3ff;
      ASSERT_EQ(got, exact_compress(canonical(p.coeffs[i]), 10)) << p.coeffs[i];
    }
  });
}

TEST(KyberPoly, MessageBitIsExactRounding) {
  for_each_coefficient_batch([](const Poly& p) {
    std::uint8_t message[kSymBytes];
    poly_to_message(message, p);
    for (int i = 0; i < kN; ++i) {
      const std::uint32_t got = (message[i / 8] >> (i % 8)) & 1;
      ASSERT_EQ(got, exact_compress(canonical(p.coeffs[i]), 1)) << p.coeffs[i];
    }
  });
}

TEST(KyberPoly, DecompressThenCompressIsIdentity) {
  std::uint8_t packed[kPolyVecCompressedBytes];
  for (std::size_t i = 0; i < sizeof packed; ++i) packed[i] = static_cast<std::uint8_t>(i * 37 + 11);
  PolyVec v;
  polyvec_decompress(v, packed);
  std::uint8_t repacked[kPolyVecCompressedBytes];
  polyvec_compress(repacked, v);
  EXPECT_EQ(0, std::memcmp(packed, repacked, sizeof packed));

  std::uint8_t small[kPolyCompressedBytes];
  for (std::size_t i = 0; i < sizeof small; ++i) small[i] = static_cast<std::uint8_t>(i * 91 + 3);
  Poly p;
  poly_decompress(p, small);
  std::uint8_t small_again[kPolyCompressedBytes];
  poly_compress(small_again, p);
  EXPECT_EQ(0, std::memcmp(small, small_again, sizeof small));
}

}  // namespace
}  // namespace orbanite::kyber
