/*
 * These tests recompute lattice commitments from their parts: a word is the inner product of a
 * matrix row with the blinding, plus small noise, and word 0 also carries the amount, with sums
 * taken modulo 2^64. The matrix is checked first against its hash chain, then the commitments
 * against the matrix, then the checker against hand-built vectors, and last the balanced blindings
 * against sums of commitments. Fresh noise makes exact comparison impossible, so results pass when
 * the remainder is within 12 times the number of noises combined.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "primitives/common/hash.h"
#include "primitives/lattice/lattice.h"
#include "primitives/network_constants.h"
#include "primitives/precondition.h"

namespace orbanite::lattice {
namespace {

// Byte 8 * w + 7 enters first and ends on top, so the digest bytes 01 00 00 00 00 00 00 00 give 1.
// A digest has 64 bytes, so w must stay below 8.
std::uint64_t words_le(const Sha512Digest& digest, std::size_t w) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | digest[8 * w + i];
  return v;
}

// Unsigned overflow wraps, which is the modulo 2^64 arithmetic wanted here. The length of a drives
// the loop, so s must be at least as long.
std::uint64_t inner(std::span<const std::uint64_t> a, std::span<const std::uint64_t> s) {
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += a[i] * s[i];
  return sum;
}

// Noise is a signed value stored modulo 2^64. With bound 12, 0 - bound is 2^64 - 12, so -12 passes
// and -13 does not. The bound must be at least 1, because 0 - 0 would let any word through.
bool is_noise(std::uint64_t v, std::uint64_t bound = 12) { return v <= bound || v >= 0 - bound; }

// Repeatable words spread over the full 64-bit range, so a failing case fails again on the next
// run. Word 0 is the seed times the first constant, hence 0 for seed 0.
LweVector pattern(std::uint64_t seed) {
  LweVector v(kLweDimension);
  for (std::size_t i = 0; i < kLweDimension; ++i) v[i] = seed * 0x9e3779b97f4a7c15ULL + i * 0xbf58476d1ce4e5b9ULL;
  return v;
}

// The first digest hashes the reference text followed by the row index and supplies words 0 to 7;
// hashing that digest gives words 8 to 15, and so on for 128 digests.
TEST(LatticeMatrix, RowsFollowTheSha512Chain) {
  const CommitmentMatrix& matrix = commitment_matrix();
  struct Case {
    std::size_t row;
    std::uint8_t index_bytes[4];
  };
  // Row 258 is 0x0102 and gives the bytes 2, 1, which tells little-endian from big-endian order;
  // row 1023 is the last.
  const std::vector<Case> cases = {{0, {0, 0, 0, 0}}, {1, {1, 0, 0, 0}}, {258, {2, 1, 0, 0}}, {1023, {0xff, 3, 0, 0}}};
  for (const auto& c : cases) {
    Sha512Digest h = sha512({as_bytes(network::kLweReferenceText), ByteView(c.index_bytes, 4)});
    auto row = matrix.row(c.row);
    for (std::size_t k = 0; k < kLweDimension / 8; ++k) {
      for (std::size_t w = 0; w < 8; ++w) ASSERT_EQ(row[8 * k + w], words_le(h, w)) << "row " << c.row << " word " << 8 * k + w;
      // Later links hash the bare digest, without the text or the index.
      h = sha512(ByteView(h));
    }
    // The row derived on its own must agree with the one stored in the matrix.
    EXPECT_EQ(derive_matrix_row(c.row), LweVector(row.begin(), row.end()));
  }
  EXPECT_EQ(&commitment_matrix(), &matrix);
}

// Threads racing to the first commitment all get the one finished matrix.
TEST(LatticeMatrix, FirstUseFromManyThreadsSharesOneMatrix) {
  // Both vectors get their full size before the threads start, and a thread writes only at its own
  // index, so no lock is needed. The index is captured by value because the loop variable moves
  // on.
  constexpr int kThreads = 6;
  std::vector<const CommitmentMatrix*> seen(kThreads);
  std::vector<LweVector> commitments(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      commitments[i] = lwe_commit(0, LweVector(kLweDimension, 0));
      seen[i] = &commitment_matrix();
    });
  }
  // Joining makes the threads' writes visible here; reading the results earlier would be a data
  // race.
  for (auto& t : threads) t.join();
  const LweVector row = derive_matrix_row(kLweDimension - 1);
  for (int i = 0; i < kThreads; ++i) {
    EXPECT_EQ(seen[i], seen[0]);
    for (std::uint64_t word : commitments[i]) ASSERT_TRUE(is_noise(word));
  }
  // A zero blinding cancels the matrix, so the noise check above says nothing about its contents.
  // Comparing a row with a fresh derivation does.
  auto last = seen[0]->row(kLweDimension - 1);
  EXPECT_EQ(LweVector(last.begin(), last.end()), row);
}

TEST(LatticeCommit, ZeroAmountUnderZeroBlindingIsPureNoise) {
  const LweVector t = lwe_commit(0, LweVector(kLweDimension, 0));
  ASSERT_EQ(t.size(), kLweDimension);
  int positive = 0, negative = 0;
  for (std::uint64_t word : t) {
    ASSERT_TRUE(is_noise(word)) << word;
    // The word has already passed is_noise, so a value above 12 can only be a negative one. Zeros
    // count for neither side.
    if (word != 0) (word <= 12 ? positive : negative)++;
  }
  // Centred noise: both signs appear across 1,024 draws.
  EXPECT_GT(positive, 0);
  EXPECT_GT(negative, 0);
}

// The noise is the difference of the bit counts of two 12-bit draws: mean 0,
// variance 2 x 12 / 4 = 6. A mask of 8 or 16 bits gives 4 or 8, a sum
// instead of a difference a mean of 12. Over 16,384 draws the sample
// variance has a spread of about 0.07 and the mean of about 0.02, so the
// bounds below are seven and ten of them.
TEST(LatticeCommit, NoiseIsCentredBinomialOfTwelveBits) {
  double sum = 0, sum_of_squares = 0;
  std::size_t count = 0;
  for (int round = 0; round < 16; ++round) {
    for (std::uint64_t word : lwe_commit(0, LweVector(kLweDimension, 0))) {
      ASSERT_TRUE(is_noise(word)) << word;
      // The signed cast must come before the conversion to double: 2^64 - 3 becomes -3, where a
      // direct conversion would give about 1.8e19.
      const double noise = static_cast<double>(static_cast<std::int64_t>(word));
      sum += noise;
      sum_of_squares += noise * noise;
      ++count;
    }
  }
  const double mean = sum / static_cast<double>(count);
  const double variance = sum_of_squares / static_cast<double>(count) - mean * mean;
  EXPECT_NEAR(mean, 0.0, 0.2);
  EXPECT_NEAR(variance, 6.0, 0.5);
}

TEST(LatticeCommit, EachWordIsInnerProductPlusNoise) {
  const CommitmentMatrix& matrix = commitment_matrix();
  struct Case {
    std::uint64_t amount;
    std::uint64_t seed;
  };
  // The amount ~0 behaves as -1 modulo 2^64, and seed 0 gives a blinding that starts with a zero
  // word.
  for (const Case& c : std::vector<Case>{{0, 1}, {15, 2}, {~0ULL, 3}, {5, 0}}) {
    const LweVector s = pattern(c.seed);
    const LweVector t = lwe_commit(c.amount, s);
    for (std::size_t d = 0; d < kLweDimension; ++d) {
      // Taking away the row product, and the amount in word 0 only, must leave nothing but the
      // noise.
      std::uint64_t rest = t[d] - inner(matrix.row(d), s) - (d == 0 ? c.amount : 0);
      ASSERT_TRUE(is_noise(rest)) << "amount " << c.amount << " row " << d;
    }
  }
}

TEST(LatticeCommit, LinearInAmountAndBlinding) {
  const LweVector s1 = pattern(11), s2 = pattern(12);
  LweVector sum(kLweDimension);
  for (std::size_t i = 0; i < kLweDimension; ++i) sum[i] = s1[i] + s2[i];
  // The second amount is 2^64 - 51, so 100 + (2^64 - 51) wraps to 49, the amount of the third
  // commitment.
  const LweVector t1 = lwe_commit(100, s1), t2 = lwe_commit(~0ULL - 50, s2), t12 = lwe_commit(49, sum);
  for (std::size_t d = 0; d < kLweDimension; ++d) {
    // Three noises of at most 12 each remain, hence 36.
    ASSERT_TRUE(is_noise(t1[d] + t2[d] - t12[d], 36)) << d;
  }
}

TEST(LatticeCommit, SameInputsDifferOnlyByNoise) {
  const LweVector s = pattern(21);
  const LweVector a = lwe_commit(7, s), b = lwe_commit(7, s);
  EXPECT_NE(a, b);  // fresh noise each time
  // Amount and blinding cancel, leaving the difference of two noises, at most 24.
  for (std::size_t d = 0; d < kLweDimension; ++d) ASSERT_TRUE(is_noise(a[d] - b[d], 24)) << d;
}

TEST(LatticeCommit, BlindingOfAnotherLengthIsAPrecondition) {
  for (std::size_t length : {std::size_t{0}, kLweDimension - 1, kLweDimension + 1}) {
    EXPECT_THROW((void)lwe_commit(1, LweVector(length, 0)), PreconditionError) << length;
  }
}

// Every commitment lwe_commit makes must pass, whatever its amount,
// blinding and noise: a wallet that refused an honest output would lose it.
TEST(LatticeCheck, EveryHonestCommitmentPasses) {
  for (std::uint64_t i = 0; i < 300; ++i) {
    // Every third amount lies just below 2^64. The others are shifted right by i % 64, so they
    // range over many magnitudes; at i = 61 only three bits are left.
    const std::uint64_t amount = i % 3 == 0 ? ~0ULL - i : pattern(i + 1000)[0] >> (i % 64);
    const LweVector s = i % 50 == 0 ? LweVector(kLweDimension, 0) : pattern(i + 500);
    ASSERT_TRUE(lwe_commits_to(lwe_commit(amount, s), amount, s)) << i;
  }
}

// Twice the noise bound either way passes, one more fails, in every word and
// across the wrap of 2^64; another amount or blinding fails.
TEST(LatticeCheck, EachWordWithinTwiceTheNoiseBound) {
  const LweVector zero(kLweDimension, 0);
  struct Case {
    std::size_t word;
    std::uint64_t amount;
    std::uint64_t shift;  // added to the noiseless word, modulo 2^64
    bool passes;
  };
  // With a zero blinding the noiseless commitment is the amount in word 0 and zero elsewhere, so
  // the shift is the noise. Amount 5 with shift -24 gives 2^64 - 19, which still passes.
  for (const Case& c : std::vector<Case>{{0, 5, 24, true},     {0, 5, 0 - 24ULL, true}, {0, 5, 25, false},
                                         {0, 5, 0 - 25ULL, false}, {0, 0, 0 - 24ULL, true}, {1, 5, 24, true},
                                         {1, 5, 25, false},    {1023, 5, 0 - 25ULL, false}}) {
    LweVector t(kLweDimension, 0);
    t[0] = c.amount;
    t[c.word] += c.shift;
    EXPECT_EQ(lwe_commits_to(t, c.amount, zero), c.passes) << c.word << " " << c.shift;
  }
  const LweVector s = pattern(7);
  LweVector t = lwe_commit(kLweDimension, s);
  EXPECT_TRUE(lwe_commits_to(t, kLweDimension, s));
  EXPECT_FALSE(lwe_commits_to(t, kLweDimension * 1000, s)) << "another amount";
  EXPECT_FALSE(lwe_commits_to(t, kLweDimension, pattern(8))) << "another blinding";
  t[700] += 37;  // a noise from 25 to 49: out in every draw
  EXPECT_FALSE(lwe_commits_to(t, kLweDimension, s));
  // Wrong lengths give false here and must not throw, unlike in lwe_commit.
  for (std::size_t length : {std::size_t{0}, kLweDimension - 1, kLweDimension + 1}) {
    EXPECT_FALSE(lwe_commits_to(LweVector(length, 0), 0, zero)) << length;
    EXPECT_FALSE(lwe_commits_to(zero, 0, LweVector(length, 0))) << length;
  }
}

// Adds the first 1,024 words modulo 2^64, so no vector may be shorter. An empty list gives the
// zero vector.
LweVector sum_of(const std::vector<LweVector>& vectors) {
  LweVector sum(kLweDimension, 0);
  for (const auto& v : vectors)
    for (std::size_t i = 0; i < kLweDimension; ++i) sum[i] += v[i];
  return sum;
}

TEST(LatticeBlinding, NoOutputsIsAnError) {
  auto result = balance_output_blindings({pattern(1)}, 0);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "Une transaction doit avoir au moins un output");
}

// The short vector is the second input, so checking the first alone would miss it. The error is
// the same for one output, where nothing has to be split, and for two.
TEST(LatticeBlinding, ShortInputIsAnError) {
  for (std::size_t outputs : {std::size_t{1}, std::size_t{2}}) {
    auto result = balance_output_blindings({pattern(1), LweVector(kLweDimension - 1, 3)}, outputs);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Vecteur de blinding d'entrée invalide (moins de 1024 mots)") << outputs;
  }
  auto empty_input = balance_output_blindings({LweVector{}}, 1);
  ASSERT_FALSE(empty_input.ok());
}

TEST(LatticeBlinding, OutputsSumToTheInputs) {
  LweVector long_input = pattern(3);
  long_input.resize(kLweDimension + 5, 0xdeadbeef);  // words past 1,024 are ignored
  struct Case {
    std::vector<LweVector> inputs;
    std::size_t outputs;
  };
  // Without inputs the sum is zero, so a single output must be the zero vector.
  const std::vector<Case> cases = {
      {{}, 1}, {{pattern(1)}, 1}, {{pattern(1), pattern(2)}, 3}, {{long_input}, 2}, {{pattern(4), pattern(5), pattern(6)}, 5}};
  for (const auto& c : cases) {
    auto result = balance_output_blindings(c.inputs, c.outputs);
    ASSERT_TRUE(result.ok());
    ASSERT_EQ(result->size(), c.outputs);
    for (const auto& v : *result) ASSERT_EQ(v.size(), kLweDimension);
    std::vector<LweVector> trimmed;
    for (const auto& in : c.inputs) trimmed.emplace_back(in.begin(), in.begin() + kLweDimension);
    EXPECT_EQ(sum_of(*result), sum_of(trimmed)) << c.inputs.size() << " inputs, " << c.outputs << " outputs";
    // A lone output has no freedom: it must equal the input sum.
    if (c.outputs == 1) {
      EXPECT_EQ(result->front(), sum_of(trimmed));
    }
    // Equal blindings would cancel when two outputs are subtracted, exposing the difference of
    // their amounts up to noise.
    if (c.outputs >= 3) {
      EXPECT_NE((*result)[0], (*result)[1]);
    }
  }
}

TEST(LatticeBlinding, BalancedOutputsCommitToTheAmountDifference) {
  const std::vector<LweVector> inputs = {pattern(7), pattern(8)};
  auto outputs = balance_output_blindings(inputs, 3);
  ASSERT_TRUE(outputs.ok());
  LweVector in_sum(kLweDimension, 0), out_sum(kLweDimension, 0);
  // Both sides total 100, so the amounts cancel as the blindings do. What remains is the noise of
  // two inputs and three outputs, 5 x 12 = 60.
  const std::uint64_t in_amounts[] = {60, 40}, out_amounts[] = {70, 20, 10};
  for (int i = 0; i < 2; ++i) {
    auto t = lwe_commit(in_amounts[i], inputs[i]);
    for (std::size_t d = 0; d < kLweDimension; ++d) in_sum[d] += t[d];
  }
  for (int i = 0; i < 3; ++i) {
    auto t = lwe_commit(out_amounts[i], (*outputs)[i]);
    for (std::size_t d = 0; d < kLweDimension; ++d) out_sum[d] += t[d];
  }
  for (std::size_t d = 0; d < kLweDimension; ++d) ASSERT_TRUE(is_noise(out_sum[d] - in_sum[d], 60)) << d;
}

}  // namespace
}  // namespace orbanite::lattice
