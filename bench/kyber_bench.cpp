/*
 * Times Kyber key encapsulation and its kernels, with the lattice commitment, Keccak and ChaCha
 * beside it. The comparisons wrap each variant as a timed operation and pass the list to one
 * sampling loop, which returns median ticks in list order; callers then divide those medians by
 * position to publish ratios. Inputs come from fixed bytes, and the key pair and capsules are
 * built once on first use and shared by the benchmarks that follow. Benchmarks without a rival use
 * the library's plain timing loop. Registration order matters for the first commitment, which must
 * run before anything else derives the matrix.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

#include "primitives/chacha/chacha.h"
#include "primitives/keccak/keccak.h"
#include "primitives/keccak/keccak_x4.h"
#include "primitives/kyber/avx2.h"
#include "primitives/kyber/indcpa.h"
#include "primitives/kyber/kem.h"
#include "primitives/kyber/kem_backend.h"
#include "primitives/kyber/ntt.h"
#include "primitives/kyber/sampling.h"
#include "primitives/kyber/wallet_keypair.h"
#include "primitives/lattice/lattice.h"

namespace {

using namespace orbanite;

const kyber::KeyPair& bench_pair() {
  // Fixed random bytes give the same pair in every run, so timings from separate runs rest on
  // equal inputs. The static lives until exit, which lets callers hold references and raw pointers
  // into it.
  static const kyber::KeyPair pair = kyber::keypair_derand(Bytes(kyber::kKeypairRandomBytes, 0x42));
  return pair;
}

const Bytes& bench_capsule() {
  static const Bytes capsule = kyber::encapsulate_derand(bench_pair().public_key, Bytes(32, 0x17)).value().capsule;
  return capsule;
}

// Registered first so that it pays the one-time derivation of the matrix.
void BM_LweCommitFirst(benchmark::State& state) {
  const lattice::LweVector blinding(lattice::kLweDimension, 3);
  for (auto _ : state) benchmark::DoNotOptimize(lattice::lwe_commit(5, blinding));
}
// A single iteration, because a second one would find the matrix already derived and dilute the
// figure.
BENCHMARK(BM_LweCommitFirst)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LweCommit(benchmark::State& state) {
  const lattice::LweVector blinding(lattice::kLweDimension, 3);
  (void)lattice::commitment_matrix();
  // The matrix was fetched just above, outside the loop, so only the commitment itself is timed,
  // even when a filter leaves out the first benchmark.
  for (auto _ : state) benchmark::DoNotOptimize(lattice::lwe_commit(5, blinding));
}
BENCHMARK(BM_LweCommit)->Unit(benchmark::kMicrosecond);

// The same work as the first commitment's derivation, repeatable.
void BM_LweMatrixDerivation(benchmark::State& state) {
  for (auto _ : state) {
    // Calls the row derivation directly instead of asking for the shared matrix, so each iteration
    // does the full work again.
    for (std::size_t d = 0; d < lattice::kLweDimension; ++d) benchmark::DoNotOptimize(lattice::derive_matrix_row(d));
  }
}
BENCHMARK(BM_LweMatrixDerivation)->Unit(benchmark::kMillisecond);

void BM_BalanceThreeOutputs(benchmark::State& state) {
  const std::vector<lattice::LweVector> inputs(2, lattice::LweVector(lattice::kLweDimension, 9));
  for (auto _ : state) benchmark::DoNotOptimize(lattice::balance_output_blindings(inputs, 3));
}
BENCHMARK(BM_BalanceThreeOutputs)->Unit(benchmark::kMicrosecond);

// Time-stamp counter ticks.
std::uint64_t ticks() {
#if defined(__x86_64__) || defined(__i386__)
  // The fence holds the counter read back until earlier instructions have finished; without it the
  // closing read could run before the timed work is done.
  _mm_lfence();
  return __rdtsc();
#else
  // Elsewhere the unit is that of the steady clock, so ratios still hold but absolute figures do
  // not compare with counter ticks.
  return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}

// The name becomes the counter's key, so it must be unique within one benchmark. Callables here
// capture locals by reference and must not outlive them.
struct TimedOperation {
  std::string name;
  std::function<void()> run;
  int items = 1;  // ticks are reported per item (a batch of four counts four)
};

// Runs every operation once per iteration, one after the other, each timed
// on its own; the counters are the median ticks per item of each. Running
// them interleaved keeps the load of a shared machine out of the ratios.
// The ticks of timing nothing are taken off every sample.
std::vector<double> interleaved(benchmark::State& state, const std::vector<TimedOperation>& operations) {
  // An odd count makes index 500 the exact median, with 500 samples on either side.
  std::vector<std::uint64_t> empty(1001);
  for (auto& e : empty) {
    const std::uint64_t start = ticks();
    e = ticks() - start;
  }
  std::nth_element(empty.begin(), empty.begin() + 500, empty.end());
  const std::uint64_t overhead = empty[500];
  std::vector<std::vector<std::uint64_t>> samples(operations.size());
  for (auto _ : state) {
    for (std::size_t i = 0; i < operations.size(); ++i) {
      const std::uint64_t start = ticks();
      operations[i].run();
      const std::uint64_t elapsed = ticks() - start;
      // Clamped because the subtraction is unsigned: with an overhead of 40, an elapsed 35 would
      // wrap to a huge number. Storing the sample comes after the closing read, so growth of the
      // vector is not timed.
      samples[i].push_back(elapsed > overhead ? elapsed - overhead : 0);
    }
  }
  std::vector<double> medians;
  for (std::size_t i = 0; i < operations.size(); ++i) {
    auto& s = samples[i];
    // Only the middle element needs its sorted place, so a full sort is spared. For an even count
    // this is the upper of the two middle samples: index 2 of 4.
    std::nth_element(s.begin(), s.begin() + s.size() / 2, s.end());
    // A batch of four with a median of 4,000 ticks is reported as 1,000. The empty case covers a
    // loop that never ran.
    medians.push_back(s.empty() ? 0.0 : static_cast<double>(s[s.size() / 2]) / operations[i].items);
    state.counters[operations[i].name] = medians.back();
  }
  return medians;
}

bool have_avx2(benchmark::State& state) {
  // Callers must return on false before touching an AVX2 kernel, which would hit an illegal
  // instruction on such a processor.
  if (kyber::avx2_supported()) return true;
  state.SkipWithError("no AVX2 on this processor");
  return false;
}

// One operation through both paths: ticks of each and avx2 / portable. A
// kernel of a few hundred ticks runs `repeat` times a sample, which the
// counter's granularity would otherwise blur. With `against_keccak`, one
// one-lane Keccak-f[1600] permutation (sixteen a sample) is timed in the same
// loop, and each path is also given in those permutations: a figure that
// compares across machines and loads, as the ticks do not.
void compare_paths(benchmark::State& state, const std::function<void(kyber::Backend)>& operation, int repeat = 1,
                   bool against_keccak = false) {
  if (!have_avx2(state)) return;
  auto run = [&](kyber::Backend backend) {
    for (int i = 0; i < repeat; ++i) operation(backend);
  };
  std::uint64_t lanes[25] = {1};
  // The item count equals the repeat count, so sixteen runs in one sample still report as ticks
  // for one.
  std::vector<TimedOperation> operations = {{"portable", [&] { run(kyber::Backend::kPortable); }, repeat},
                                            {"avx2", [&] { run(kyber::Backend::kAvx2); }, repeat}};
  if (against_keccak) {
    operations.push_back({"keccak_f1600", [&] {
                            for (int i = 0; i < 16; ++i) keccak::keccak_f1600(lanes);
                            benchmark::DoNotOptimize(lanes);
                          },
                          16});
  }
  auto medians = interleaved(state, operations);
  // Below 1 the AVX2 path is faster: 2,000 ticks against 8,000 gives 0.25.
  state.counters["avx2/portable"] = medians[1] / medians[0];
  if (against_keccak) {
    // Index 2 exists only when the permutation was appended above, hence the same condition here.
    state.counters["portable_in_permutations"] = medians[0] / medians[2];
    state.counters["avx2_in_permutations"] = medians[1] / medians[2];
  }
}

void BM_KyberKeypairPaths(benchmark::State& state) {
  const Bytes random(kyber::kKeypairRandomBytes, 0x42);
  compare_paths(
      state, [&](kyber::Backend b) { benchmark::DoNotOptimize(kyber::detail::keypair_derand(random, b)); }, 1, true);
}
BENCHMARK(BM_KyberKeypairPaths);

void BM_KyberEncapsulatePaths(benchmark::State& state) {
  const Bytes random(32, 0x17);
  // If no earlier benchmark built the key pair, the first portable sample also pays for it; the
  // median drops that one outlier once enough samples follow.
  compare_paths(state, [&](kyber::Backend b) {
    benchmark::DoNotOptimize(kyber::detail::encapsulate_derand(bench_pair().public_key, random, b));
  }, 1, true);
}
BENCHMARK(BM_KyberEncapsulatePaths);

void BM_KyberDecapsulatePaths(benchmark::State& state) {
  compare_paths(state, [&](kyber::Backend b) {
    benchmark::DoNotOptimize(kyber::detail::decapsulate(bench_pair().secret_key, bench_capsule(), b));
  }, 1, true);
}
BENCHMARK(BM_KyberDecapsulatePaths);

void BM_KyberCpaDecryptPaths(benchmark::State& state) {
  std::uint8_t message[32];
  compare_paths(state, [&](kyber::Backend b) {
    // Takes raw pointers without lengths, so both buffers must be full size. The KEM secret key
    // begins with the CPA secret key, which is why its start can be passed as it is.
    kyber::cpa_decrypt(message, bench_capsule().data(), bench_pair().secret_key.data(), b);
    benchmark::DoNotOptimize(message);
  }, 1, true);
}
BENCHMARK(BM_KyberCpaDecryptPaths);

// Four capsules to one key, as the scan holds them.
const std::vector<Bytes>& bench_capsules() {
  static const std::vector<Bytes> capsules = [] {
    std::vector<Bytes> list;
    for (std::uint8_t i = 0; i < 4; ++i) {
      // Each capsule gets its own random bytes, so the four differ while sharing one recipient
      // key.
      list.push_back(kyber::encapsulate_derand(bench_pair().public_key, Bytes(32, i)).value().capsule);
    }
    return list;
  }();
  return capsules;
}

void BM_KyberCandidatePaths(benchmark::State& state) {
  compare_paths(state, [&](kyber::Backend b) {
    benchmark::DoNotOptimize(kyber::detail::candidate_shared_secret(bench_pair().secret_key, bench_capsule(), b));
  });
}
BENCHMARK(BM_KyberCandidatePaths);

// The candidate test against full decapsulation on the fastest path, one at
// a time and four at a time (ticks per capsule).
void BM_KyberCandidateAgainstDecapsulation(benchmark::State& state) {
  if (!have_avx2(state)) return;
  // The views own nothing; they stay valid because the capsules behind them are static.
  const std::vector<ByteView> batch(bench_capsules().begin(), bench_capsules().end());
  const auto avx2 = kyber::Backend::kAvx2;
  auto medians = interleaved(
      state,
      {{"decapsulate", [&] { benchmark::DoNotOptimize(kyber::detail::decapsulate(bench_pair().secret_key, batch[0], avx2)); }},
       {"candidate",
        [&] { benchmark::DoNotOptimize(kyber::detail::candidate_shared_secret(bench_pair().secret_key, batch[0], avx2)); }},
       {"candidate_x4",
        [&] { benchmark::DoNotOptimize(kyber::detail::candidate_shared_secrets(bench_pair().secret_key, batch, avx2)); },
        4}});
  state.counters["candidate/decapsulate"] = medians[1] / medians[0];
  // The batch median is already divided by four, so both ratios are per capsule: a batch of 12,000
  // ticks against a decapsulation of 10,000 gives 0.3.
  state.counters["candidate_x4/decapsulate"] = medians[2] / medians[0];
}
BENCHMARK(BM_KyberCandidateAgainstDecapsulation);

// The kernels: one transform, one inverse, one inner product of three.
kyber::Poly bench_poly(int bound) {
  kyber::Poly p;
  // Spreads coefficients over -bound to bound inclusive. With bound 2000 the modulus is 4001:
  // index 0 gives 13 - 2000 = -1987, and index 42 gives 4087 % 4001 - 2000 = -1914.
  for (int i = 0; i < kyber::kN; ++i) p.coeffs[i] = static_cast<std::int16_t>((i * 97 + 13) % (2 * bound + 1) - bound);
  return p;
}

void BM_KyberNttPaths(benchmark::State& state) {
  const kyber::Poly input = bench_poly(kyber::kQ - 1);
  kyber::Poly work;
  compare_paths(state, [&](kyber::Backend b) {
    // The transform works in place, so each run starts from a fresh copy; otherwise it would be
    // fed its own output, outside the chosen input range. Both paths pay for the copy.
    work = input;
    if (b == kyber::Backend::kAvx2) kyber::avx2::ntt(work); else kyber::ntt(work.coeffs);
    benchmark::DoNotOptimize(work);
  }, 16);
}
BENCHMARK(BM_KyberNttPaths);

void BM_KyberInverseNttPaths(benchmark::State& state) {
  const kyber::Poly input = bench_poly(kyber::kQ / 2);
  kyber::Poly work;
  compare_paths(state, [&](kyber::Backend b) {
    work = input;
    if (b == kyber::Backend::kAvx2) kyber::avx2::inverse_ntt(work); else kyber::inverse_ntt(work.coeffs);
    benchmark::DoNotOptimize(work);
  }, 16);
}
BENCHMARK(BM_KyberInverseNttPaths);

void BM_KyberBasemulPaths(benchmark::State& state) {
  const kyber::PolyVec a{bench_poly(kyber::kQ / 2), bench_poly(kyber::kQ / 2), bench_poly(kyber::kQ / 2)};
  const kyber::PolyVec b{bench_poly(2000), bench_poly(2000), bench_poly(2000)};
  kyber::Poly r;
  compare_paths(state, [&](kyber::Backend backend) {
    // The operands are only read and the result goes elsewhere, so no copy is needed between runs.
    if (backend == kyber::Backend::kAvx2) kyber::avx2::polyvec_inner_product(r, a, b); else kyber::polyvec_inner_product(r, a, b);
    benchmark::DoNotOptimize(r);
  }, 16);
}
BENCHMARK(BM_KyberBasemulPaths);

void BM_KyberMatrixPaths(benchmark::State& state) {
  kyber::PolyMatrix a;
  // The matrix seed follows the encoded vector in the public key. The pointer stays valid because
  // the pair is static.
  const std::uint8_t* rho = bench_pair().public_key.data() + kyber::kPolyVecBytes;
  compare_paths(state, [&](kyber::Backend b) {
    if (b == kyber::Backend::kAvx2) kyber::avx2::generate_matrix(a, rho, true); else kyber::generate_matrix(a, rho, true);
    benchmark::DoNotOptimize(a);
  });
}
BENCHMARK(BM_KyberMatrixPaths);

void BM_KyberKeypairFromMasterSeed(benchmark::State& state) {
  const Bytes seed(64, 0x42);
  for (auto _ : state) benchmark::DoNotOptimize(kyber::keypair_from_master_seed(seed));
}
BENCHMARK(BM_KyberKeypairFromMasterSeed)->Unit(benchmark::kMicrosecond);

// What the callers pay: the generator draw included, fastest path.
void BM_KyberEncapsulateWithGenerator(benchmark::State& state) {
  // Obtained before the loop, so its set-up is not timed, only its draws.
  const auto generator = kyber::thread_random_generator();
  for (auto _ : state) benchmark::DoNotOptimize(kyber::kyber_encapsulate(bench_pair().public_key, generator));
}
BENCHMARK(BM_KyberEncapsulateWithGenerator)->Unit(benchmark::kMicrosecond);

void BM_KeccakF1600(benchmark::State& state) {
  std::uint64_t lanes[25] = {1};
  for (auto _ : state) {
    keccak::keccak_f1600(lanes);
    benchmark::DoNotOptimize(lanes);
  }
}
BENCHMARK(BM_KeccakF1600);

// One four-way permutation against one single one, interleaved.
void BM_KeccakF1600x4AgainstOneWay(benchmark::State& state) {
  if (!have_avx2(state)) return;
  // Four states interleaved lane by lane: each row holds the same lane of all four, 32 bytes, one
  // AVX2 register. The alignment matches that width.
  alignas(32) std::uint64_t lanes[25][4] = {{1, 2, 3, 4}};
  std::uint64_t single[25] = {1};
  auto medians = interleaved(state, {{"one_way", [&] { keccak::keccak_f1600(single); benchmark::DoNotOptimize(single); }},
                                     {"four_way", [&] { keccak::keccak_f1600_x4(lanes); benchmark::DoNotOptimize(lanes); }}});
  // No item count is given, so this is the whole four-way call over one single permutation: 1
  // would mean four for the price of one, 4 no gain.
  state.counters["four_way/one_way"] = medians[1] / medians[0];
}
BENCHMARK(BM_KeccakF1600x4AgainstOneWay);

void BM_ChaCha12Keystream(benchmark::State& state) {
  const Bytes key(32, 7);
  chacha::ChaChaStream stream(key, 12);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    // The stream lives across iterations, so each call continues the keystream and key set-up
    // stays untimed.
    stream.generate(out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
// One 64-byte ChaCha block shows the cost of a short request, 64 blocks the bulk rate.
BENCHMARK(BM_ChaCha12Keystream)->Arg(64)->Arg(4096);

}  // namespace
