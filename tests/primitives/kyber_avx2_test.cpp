// The AVX2 kernels against the portable code they replace, value for value:
// the known-answer files run whole operations through both paths, these
// catch a slip in a lane, a rounding or a boundary that the files may miss.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <utility>

#include "primitives/keccak/keccak.h"
#include "primitives/kyber/avx2.h"
#include "primitives/kyber/ntt.h"
#include "primitives/kyber/params.h"
#include "primitives/kyber/poly.h"
#include "primitives/kyber/sampling.h"

#if ORBANITE_KYBER_AVX2

namespace orbanite::kyber {
namespace {

// A skip raised in SetUp also keeps the test body from running, so the tests below may call the
// AVX2 kernels without asking again.
class KyberAvx2 : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!avx2_supported()) GTEST_SKIP() << "no AVX2 on this processor";
  }
  // GoogleTest builds a new fixture object for each test, so each one starts from this same seed.
  // A failure repeats, and it doesn't depend on which other tests ran before.
  std::mt19937 random_{18};

  // Both ends of the range are included, so callers write the largest allowed value itself, such
  // as kQ - 1.
  Poly random_poly(int low, int high) {
    std::uniform_int_distribution<int> value(low, high);
    Poly p;
    for (auto& c : p.coeffs) c = static_cast<std::int16_t>(value(random_));
    return p;
  }
  void random_bytes(std::uint8_t* out, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) out[i] = static_cast<std::uint8_t>(random_());
  }
};

// In C++ the remainder takes the sign of the dividend, so -1 stays -1 after the first step. Adding
// kQ and reducing once more gives kQ - 1, the representative in [0, kQ).
int mod_q(int c) { return ((c % kQ) + kQ) % kQ; }

// The two results may differ by multiples of kQ, so they are compared modulo kQ. The bound is
// checked on b alone, so the AVX2 result has to be the second argument. A failed ASSERT leaves
// this helper, not the test that called it.
void expect_congruent(const Poly& a, const Poly& b, int bound) {
  for (int i = 0; i < kN; ++i) {
    ASSERT_EQ(mod_q(a.coeffs[i]), mod_q(b.coeffs[i])) << "coefficient " << i;
    ASSERT_LT(std::abs(b.coeffs[i]), bound) << "coefficient " << i;
  }
}

// Takes the polynomial by value, so the caller's stays as it was. The AVX2 code keeps
// transform-domain polynomials as a transposed 16 by 16 table; swapping rows and columns undoes
// itself, so this one helper converts in both directions.
Poly transposed(Poly p) {
  avx2::transpose(p);
  return p;
}

TEST_F(KyberAvx2, TransposeMovesEachCoefficient) {
  Poly p;
  // Each coefficient holds its own index, so the result shows where it came from: coefficient 1
  // (row 0, column 1) has to end up at position 16.
  for (int i = 0; i < kN; ++i) p.coeffs[i] = static_cast<std::int16_t>(i);
  const Poly t = transposed(p);
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c) ASSERT_EQ(t.coeffs[16 * c + r], 16 * r + c);
}

TEST_F(KyberAvx2, TransformsMatchThePortableOnes) {
  for (int round = 0; round < 50; ++round) {
    Poly natural = random_poly(-kQ + 1, kQ - 1);
    if (round < 2) {  // the largest inputs, where unreduced sums grow most
      // The condition groups as (round == 0 || i % 2). Round 0 sets all coefficients to kQ - 1,
      // and round 1 alternates, with -kQ + 1 at the even places.
      for (int i = 0; i < kN; ++i) natural.coeffs[i] = static_cast<std::int16_t>(round == 0 || i % 2 ? kQ - 1 : -kQ + 1);
    }
    Poly portable = natural, fast = natural;
    ntt(portable.coeffs);
    avx2::ntt(fast);
    // The forward transform takes natural order and leaves transposed order, hence the conversion
    // before comparing. Its output isn't fully reduced: the promise is an absolute value below
    // 16600, the range the inner product test feeds back in.
    expect_congruent(portable, transposed(fast), 16600);

    // The inverse leaves sums unreduced over four layers: inputs at the
    // bound (|c| = 1665, as a Barrett reduction leaves them) come first.
    Poly spectrum = random_poly(-kQ / 2, kQ / 2);
    if (round < 3) {
      // Round 0 is 1665 throughout and round 1 is 1665 - 3330 = -1665. Round 2 alternates the two
      // signs, so differences grow there as sums do in the first two.
      for (int i = 0; i < kN; ++i) spectrum.coeffs[i] = static_cast<std::int16_t>(round == 2 && i % 2 ? -1665 : 1665 - 3330 * (round == 1));
    }
    // The inverse goes the other way, from transposed to natural order, so its input is converted
    // here and its output is compared as it stands.
    Poly back_portable = spectrum, back_fast = transposed(spectrum);
    inverse_ntt(back_portable.coeffs);
    avx2::inverse_ntt(back_fast);
    expect_congruent(back_portable, back_fast, kQ);
  }
}

TEST_F(KyberAvx2, InnerProductMatchesThePortableOne) {
  for (int round = 0; round < 50; ++round) {
    PolyVec a, b, a_fast, b_fast;
    for (int i = 0; i < kK; ++i) {
      a[i] = random_poly(-16599, 16599);  // from a transform, unreduced
      b[i] = random_poly(0, 4095);           // from a 12-bit decoding
      if (round < 2) {  // the bounds, where a sum would first overflow
        // Round 0 takes the positive extreme and round 1 the negative one. A single product is
        // then 16599 * 4095 = 67972905 in size, and such products are summed over the whole
        // vector.
        for (auto& c : a[i].coeffs) c = static_cast<std::int16_t>(round == 0 ? 16599 : -16599);
        for (auto& c : b[i].coeffs) c = 4095;
      }
      // Odd rounds swap the factors, the negative extreme of round 1 included, so the kernel can't
      // rely on the wide factor coming first.
      if (round % 2 == 1) std::swap(a[i], b[i]);  // the transform's factor on either side
      a_fast[i] = transposed(a[i]);
      b_fast[i] = transposed(b[i]);
    }
    Poly portable, fast;
    polyvec_inner_product(portable, a, b);
    avx2::polyvec_inner_product(fast, a_fast, b_fast);
    expect_congruent(portable, transposed(fast), kQ);
  }
}

// Every coefficient of (-q, q) through each compression, against the
// portable bytes (which the poly tests check against exact rounding).
TEST_F(KyberAvx2, CompressionMatchesForEveryCoefficient) {
  for (int base = -kQ + 1; base < kQ; base += kN) {
    Poly p;
    // The range is not a multiple of kN, so the last block is clamped. With q = 3329 and n = 256
    // it starts at 3328 and holds that value throughout, instead of running on to inputs outside
    // (-q, q).
    for (int i = 0; i < kN; ++i) p.coeffs[i] = static_cast<std::int16_t>(std::min(base + i, kQ - 1));
    // The middle polynomial holds the same values in transposed order, so they meet other lanes
    // and other bit positions of the packed output.
    PolyVec v{p, transposed(p), p};
    std::uint8_t want10[kPolyVecCompressedBytes], got10[kPolyVecCompressedBytes];
    polyvec_compress(want10, v);
    avx2::polyvec_compress(got10, v);
    ASSERT_EQ(0, std::memcmp(want10, got10, sizeof want10)) << base;
    std::uint8_t want4[kPolyCompressedBytes], got4[kPolyCompressedBytes];
    poly_compress(want4, p);
    avx2::poly_compress(got4, p);
    ASSERT_EQ(0, std::memcmp(want4, got4, sizeof want4)) << base;
    std::uint8_t want1[kSymBytes], got1[kSymBytes];
    poly_to_message(want1, p);
    avx2::poly_to_message(got1, p);
    ASSERT_EQ(0, std::memcmp(want1, got1, sizeof want1)) << base;
  }
}

// Random bytes will do as input because the decoders take any bit pattern. The results are
// compared byte for byte, so the AVX2 code must return the very same representative as the
// portable code, not just a congruent one.
TEST_F(KyberAvx2, DecodingsMatchOnRandomBytes) {
  for (int round = 0; round < 50; ++round) {
    std::uint8_t packed10[kPolyVecCompressedBytes], packed4[kPolyCompressedBytes], message[kSymBytes];
    std::uint8_t noise[kEta * kN / 4], packed12[kPolyVecBytes];
    random_bytes(packed10, sizeof packed10);
    random_bytes(packed4, sizeof packed4);
    random_bytes(message, sizeof message);
    random_bytes(noise, sizeof noise);
    random_bytes(packed12, sizeof packed12);

    PolyVec want_v, got_v;
    polyvec_decompress(want_v, packed10);
    avx2::polyvec_decompress(got_v, packed10);
    EXPECT_EQ(0, std::memcmp(want_v.data(), got_v.data(), sizeof want_v));

    Poly want, got;
    poly_decompress(want, packed4);
    avx2::poly_decompress(got, packed4);
    EXPECT_EQ(0, std::memcmp(&want, &got, sizeof want));
    poly_from_message(want, message);
    avx2::poly_from_message(got, message);
    EXPECT_EQ(0, std::memcmp(&want, &got, sizeof want));
    poly_cbd2(want, noise);
    avx2::poly_cbd2(got, noise);
    EXPECT_EQ(0, std::memcmp(&want, &got, sizeof want));

    polyvec_from_bytes(want_v, packed12);
    avx2::polyvec_from_bytes_ntt(got_v, packed12);
    for (int i = 0; i < kK; ++i) {
      // Of the decoders here, this is the one that delivers transform-domain order, so its result
      // is turned back before the comparison. The others write natural order directly.
      const Poly natural = transposed(got_v[i]);
      EXPECT_EQ(0, std::memcmp(&want_v[i], &natural, sizeof(Poly))) << i;
    }
  }
}

TEST_F(KyberAvx2, NttDomainEncodingMatches) {
  for (int round = 0; round < 20; ++round) {
    PolyVec v, v_fast;
    for (int i = 0; i < kK; ++i) {
      // The range includes negative coefficients, which both encoders have to bring to the same
      // packed form. The AVX2 one gets its input transposed but must still write the bytes in
      // standard order.
      v[i] = random_poly(-kQ + 1, kQ - 1);
      v_fast[i] = transposed(v[i]);
    }
    std::uint8_t want[kPolyVecBytes], got[kPolyVecBytes];
    polyvec_to_bytes(want, v);
    avx2::polyvec_to_bytes_ntt(got, v_fast);
    EXPECT_EQ(0, std::memcmp(want, got, sizeof want));
  }
}

// Lengths and wanted counts around the register steps and the scalar tail.
TEST_F(KyberAvx2, RejectionSamplingMatches) {
  for (std::size_t length : {0, 3, 23, 24, 25, 48, 51, 52, 168, 504}) {
    for (int wanted : {0, 1, 15, 16, 17, 100, 256}) {
      // The extra byte keeps the vector from being empty when length is 0. The samplers are told
      // the true length and so must not count it.
      std::vector<std::uint8_t> bytes(length + 1);
      random_bytes(bytes.data(), bytes.size());
      // The 16 entries past kN give a whole-register store room to run over the wanted count. Only
      // the first want_count entries are compared, so whatever lies beyond them is left open.
      std::int16_t want[kN + 16] = {}, got[kN + 16] = {};
      const int want_count = reject_uniform(want, wanted, bytes.data(), length);
      const int got_count = avx2::reject_uniform(got, wanted, bytes.data(), length);
      // The count may fall short of wanted when the bytes run out: 3 bytes hold two 12-bit
      // candidates, and those of q or more are rejected. Both versions must stop at the same
      // number.
      ASSERT_EQ(want_count, got_count) << length << "/" << wanted;
      EXPECT_EQ(0, std::memcmp(want, got, sizeof(std::int16_t) * want_count)) << length << "/" << wanted;
    }
  }
}

TEST_F(KyberAvx2, MatrixAndNoiseMatch) {
  std::uint8_t seed[kSymBytes];
  for (int round = 0; round < 5; ++round) {
    random_bytes(seed, sizeof seed);
    for (bool transpose_matrix : {false, true}) {
      PolyMatrix want, got;
      generate_matrix(want, seed, transpose_matrix);
      avx2::generate_matrix(got, seed, transpose_matrix);
      for (int i = 0; i < kK; ++i) {
        for (int j = 0; j < kK; ++j) {
          const Poly natural = transposed(got[i][j]);
          EXPECT_EQ(0, std::memcmp(&want[i][j], &natural, sizeof(Poly))) << i << "," << j;
        }
      }
    }
    Poly got[7];
    Poly* const polys[7] = {&got[0], &got[1], &got[2], &got[3], &got[4], &got[5], &got[6]};
    for (int count = 1; count <= 7; ++count) {
      // Polynomial i must equal a single sample with nonce 3 + i. Each count samples again from
      // the first nonce, so a result can't depend on how many polynomials are requested together.
      avx2::sample_noise(polys, count, seed, 3);
      for (int i = 0; i < count; ++i) {
        Poly want;
        sample_noise(want, seed, static_cast<std::uint8_t>(3 + i));
        EXPECT_EQ(0, std::memcmp(&want, &got[i], sizeof want)) << count << "/" << i;
      }
    }
  }
}

// The matrix with a hash in the spare lane: every message length the nine
// permutations hold, and enough seeds that some entries need a fourth block
// (about one in a hundred), which takes the one-lane path.
TEST_F(KyberAvx2, MatrixWithHashMatches) {
  std::uint8_t seed[kSymBytes];
  // The longest message is 9 * 136 - 1 = 1223 bytes, as the padding needs at least one byte of the
  // last block. 136 and 1088 fill their blocks exactly, which moves the padding into a further
  // one.
  for (std::size_t length : {0, 1, 135, 136, 137, 1088, 1184, 1223}) {
    std::vector<std::uint8_t> message(length);
    random_bytes(message.data(), length);
    // 30 rounds for 8 lengths with nine entries each make 2160 sampled entries, so about twenty
    // can be expected to need the fourth block.
    for (int round = 0; round < 30; ++round) {
      random_bytes(seed, sizeof seed);
      const bool transpose_matrix = round % 2 == 1;
      PolyMatrix want, got;
      generate_matrix(want, seed, transpose_matrix);
      std::uint8_t hash[kSymBytes];
      avx2::generate_matrix_and_hash(got, seed, transpose_matrix, message, hash);
      const auto want_hash = keccak::sha3_256(message);
      ASSERT_EQ(0, std::memcmp(hash, want_hash.data(), kSymBytes)) << length;
      for (int i = 0; i < kK; ++i) {
        for (int j = 0; j < kK; ++j) {
          const Poly natural = transposed(got[i][j]);
          ASSERT_EQ(0, std::memcmp(&want[i][j], &natural, sizeof(Poly))) << length << " " << round << " " << i << "," << j;
        }
      }
    }
  }
  PolyMatrix unused;
  std::uint8_t hash[kSymBytes];
  // One byte more than the longest message that fits: the padding would need a tenth permutation,
  // so the call must throw instead of returning a wrong hash.
  const std::vector<std::uint8_t> too_long(9 * 136);
  EXPECT_ANY_THROW(avx2::generate_matrix_and_hash(unused, seed, false, too_long, hash));
}

TEST_F(KyberAvx2, MatrixWithNoiseMatches) {
  std::uint8_t rho[kSymBytes], seed[kSymBytes];
  // Count 0 asks for the matrix alone, and the higher counts add noise polynomials one at a time,
  // so each way of sharing the work between matrix and noise up to nine is run.
  for (int count = 0; count <= 9; ++count) {
    for (int round = 0; round < 10; ++round) {
      random_bytes(rho, sizeof rho);
      random_bytes(seed, sizeof seed);
      PolyMatrix want, got;
      generate_matrix(want, rho, round % 2 == 1);
      Poly noise[9];
      Poly* polys[9];
      for (int i = 0; i < 9; ++i) polys[i] = &noise[i];
      // The matrix depends on rho and the noise on seed, with nonces from 5 upward. Separate
      // random seeds reveal a lane that was given the wrong one. All nine pointers are valid
      // whatever the count.
      avx2::generate_matrix_and_noise(got, rho, round % 2 == 1, polys, count, seed, 5);
      for (int i = 0; i < kK; ++i) {
        for (int j = 0; j < kK; ++j) {
          const Poly natural = transposed(got[i][j]);
          ASSERT_EQ(0, std::memcmp(&want[i][j], &natural, sizeof(Poly))) << count << " " << i << "," << j;
        }
      }
      for (int i = 0; i < count; ++i) {
        Poly expected;
        sample_noise(expected, seed, static_cast<std::uint8_t>(5 + i));
        // Noise is compared without a conversion, because it comes back in natural order, unlike
        // the matrix entries above.
        ASSERT_EQ(0, std::memcmp(&expected, &noise[i], sizeof expected)) << count << "/" << i;
      }
    }
  }
}

}  // namespace
}  // namespace orbanite::kyber

#endif
