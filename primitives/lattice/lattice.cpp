/*
 * Builds LWE commitments to amounts, tests an amount and blinding against a commitment, and splits
 * input blindings among outputs. Each matrix row is expanded from its own SHA-512 chain into one
 * shared table, which committing and testing both read. Committing adds small random noise to
 * every word, so testing accepts a range of differences, not just equality. Since all sums wrap
 * modulo 2^64, blindings that balance word by word give matching sums of inner products, and only
 * noise and amounts remain between the two sides.
 */
#include "primitives/lattice/lattice.h"

#include <algorithm>
#include <cstring>

#include "primitives/common/hash.h"
#include "primitives/common/random.h"
#include "primitives/network_constants.h"
#include "primitives/precondition.h"

namespace orbanite::lattice {
namespace {

static_assert(network::kLweReferenceText.size() == 32, "the reference text is 32 bytes");

// A 64-byte digest fills eight words, so 128 digests fill a row of 1,024 exactly, with no partial
// digest.
constexpr std::size_t kWordsPerDigest = 8;

// Assembled byte by byte, so the words do not depend on the host's byte order or on alignment.
inline std::uint64_t load64_le(const std::uint8_t* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

inline std::uint32_t load32_le(const std::uint8_t* p) {
  // Each byte is widened first, since a bare uint8_t promotes to int, where 0x80 << 24 does not
  // fit.
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// Row d: h_0 = SHA-512(reference text || d as 4 bytes little-endian), then
// h_(k+1) = SHA-512(h_k); each digest gives eight little-endian words.
void fill_row(std::uint64_t* row, std::size_t d) {
  const std::uint8_t index[4] = {static_cast<std::uint8_t>(d), static_cast<std::uint8_t>(d >> 8),
                                 static_cast<std::uint8_t>(d >> 16), static_cast<std::uint8_t>(d >> 24)};
  Sha512Digest h = sha512({as_bytes(network::kLweReferenceText), ByteView(index)});
  for (std::size_t k = 0; k < kLweDimension / kWordsPerDigest; ++k) {
    for (std::size_t w = 0; w < kWordsPerDigest; ++w) row[kWordsPerDigest * k + w] = load64_le(h.data() + 8 * w);
    h = sha512(ByteView(h));
  }
}

// Bits set among the low 12 bits, without a table or a data-dependent branch.
inline int popcount12(std::uint32_t v) {
  // Counts pairs, then nibbles, then their sum: 0xfff becomes 0xaaa, 0x444, 0x408 and, after the
  // last fold and mask, 12.
  v &= 0xfff;
  v = v - ((v >> 1) & 0x555);
  v = (v & 0x333) + ((v >> 2) & 0x333);
  v = (v + (v >> 4)) & 0x0f0f;
  return static_cast<int>((v + (v >> 8)) & 0x1f);
}

// <a, s> over 1,024 words, modulo 2^64. Four lanes so the multiplies
// overlap; wrapping sums commute, so the vector form gives the same words.
[[gnu::always_inline]] inline std::uint64_t inner_product_lanes(const std::uint64_t* a, const std::uint64_t* s) {
  std::uint64_t acc0 = 0, acc1 = 0, acc2 = 0, acc3 = 0;
  for (std::size_t i = 0; i < kLweDimension; i += 4) {
    acc0 += a[i] * s[i];
    acc1 += a[i + 1] * s[i + 1];
    acc2 += a[i + 2] * s[i + 2];
    acc3 += a[i + 3] * s[i + 3];
  }
  return acc0 + acc1 + acc2 + acc3;
}

std::uint64_t inner_product_portable(const std::uint64_t* a, const std::uint64_t* s) {
  return inner_product_lanes(a, s);
}
// The always-inlined loop is compiled again here for AVX2, so this may be called only once the
// processor is known to have it.
__attribute__((target("avx2"))) std::uint64_t inner_product_avx2(const std::uint64_t* a, const std::uint64_t* s) {
  return inner_product_lanes(a, s);
}

using InnerProduct = std::uint64_t (*)(const std::uint64_t*, const std::uint64_t*);
InnerProduct inner_product_for_this_cpu() {
  return __builtin_cpu_supports("avx2") ? inner_product_avx2 : inner_product_portable;
}

}  // namespace

// Row d starts at word d * 1,024; the whole table takes 8 MiB.
CommitmentMatrix::CommitmentMatrix() : words_(kLweDimension * kLweDimension) {
  for (std::size_t d = 0; d < kLweDimension; ++d) fill_row(words_.data() + d * kLweDimension, d);
}

const CommitmentMatrix& commitment_matrix() {
  static const CommitmentMatrix matrix;  // thread-safe one-time derivation
  return matrix;
}

LweVector derive_matrix_row(std::size_t d) {
  require(d < kLweDimension, "commitment matrix row index");
  LweVector row(kLweDimension);
  fill_row(row.data(), d);
  return row;
}

LweVector lwe_commit(std::uint64_t amount, std::span<const std::uint64_t> blinding) {
  require(blinding.size() == kLweDimension, "lwe_commit takes a blinding vector of 1024 words");
  const CommitmentMatrix& matrix = commitment_matrix();
  // r1 then r2 for each row, in row order.
  std::vector<std::uint8_t> noise_bytes(kLweDimension * 8);
  random_fill(noise_bytes);
  LweVector t(kLweDimension);
  const std::uint64_t* s = blinding.data();
  const InnerProduct inner_product = inner_product_for_this_cpu();
  for (std::size_t d = 0; d < kLweDimension; ++d) {
    const std::uint32_t r1 = load32_le(noise_bytes.data() + 8 * d);
    const std::uint32_t r2 = load32_le(noise_bytes.data() + 8 * d + 4);
    const std::int64_t noise = popcount12(r1) - popcount12(r2);
    // A negative noise wraps: -3 is added as 2^64 - 3, which subtracts 3.
    t[d] = inner_product(matrix.row(d).data(), s) + static_cast<std::uint64_t>(noise);
  }
  t[0] += amount;
  // The noise must stay secret: taken away from t, it would leave exact linear equations in the
  // blinding.
  secure_wipe(noise_bytes.data(), noise_bytes.size());
  return t;
}

bool lwe_commits_to(std::span<const std::uint64_t> commitment, std::uint64_t amount,
                    std::span<const std::uint64_t> blinding) {
  if (commitment.size() != kLweDimension || blinding.size() != kLweDimension) return false;
  // With a tolerance of 24, a difference of -24 shifts to 0 and +24 to 48, both accepted, while
  // -25 wraps to 2^64 - 1 and is refused.
  constexpr std::uint64_t kTolerance = 2 * kLweNoiseBound;
  const bool zero = std::all_of(blinding.begin(), blinding.end(), [](std::uint64_t word) { return word == 0; });
  const CommitmentMatrix* matrix = zero ? nullptr : &commitment_matrix();
  const InnerProduct inner_product = inner_product_for_this_cpu();
  for (std::size_t d = 0; d < kLweDimension; ++d) {
    std::uint64_t expected = matrix ? inner_product(matrix->row(d).data(), blinding.data()) : 0;
    if (d == 0) expected += amount;
    // The difference, shifted by the tolerance, lies in [0, 2 * tolerance]
    // exactly when it is a noise within ±tolerance modulo 2^64.
    if (commitment[d] - expected + kTolerance > 2 * kTolerance) return false;
  }
  return true;
}

Result<std::vector<LweVector>> balance_output_blindings(const std::vector<LweVector>& input_blindings,
                                                        std::size_t output_count) {
  // Without this check the remainder would still be pushed below, giving one vector when none was
  // asked for.
  if (output_count == 0) return fail("Une transaction doit avoir au moins un output");
  for (const auto& input : input_blindings) {
    // The sum below reads 1,024 words of each input, so a shorter one would be read past its end.
    if (input.size() < kLweDimension) return fail("Vecteur de blinding d'entrée invalide (moins de 1024 mots)");
  }
  // With no inputs this stays zero, and the outputs then sum to zero.
  LweVector remaining(kLweDimension, 0);  // sum of inputs minus sum of outputs so far
  for (const auto& input : input_blindings) {
    for (std::size_t i = 0; i < kLweDimension; ++i) remaining[i] += input[i];
  }
  std::vector<LweVector> outputs;
  outputs.reserve(output_count);
  std::vector<std::uint8_t> random(kLweDimension * 8);
  // Runs output_count - 1 times; a single output simply receives the input sum.
  for (std::size_t o = 0; o + 1 < output_count; ++o) {
    random_fill(random);
    LweVector blinding(kLweDimension);
    for (std::size_t i = 0; i < kLweDimension; ++i) {
      blinding[i] = load64_le(random.data() + 8 * i);
      // May wrap: input 5 less a random 9 leaves 2^64 - 4, and adding 9 back gives 5.
      remaining[i] -= blinding[i];
    }
    outputs.push_back(std::move(blinding));
  }
  secure_wipe(random.data(), random.size());
  outputs.push_back(std::move(remaining));
  return outputs;
}

}  // namespace orbanite::lattice
