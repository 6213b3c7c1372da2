#include <benchmark/benchmark.h>

#include <vector>

#include "primitives/chacha/chacha.h"
#include "primitives/keccak/keccak.h"
#include "primitives/kyber/avx2.h"
#include "primitives/kyber/indcpa.h"
#include "primitives/kyber/kem.h"
#include "primitives/kyber/kem_backend.h"
#include "primitives/kyber/sampling.h"
#include "primitives/kyber/wallet_keypair.h"
#include "primitives/lattice/lattice.h"

namespace {

using namespace orbanite;

const kyber::KeyPair& bench_pair() {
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
BENCHMARK(BM_LweCommitFirst)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LweCommit(benchmark::State& state) {
  const lattice::LweVector blinding(lattice::kLweDimension, 3);
  (void)lattice::commitment_matrix();
  for (auto _ : state) benchmark::DoNotOptimize(lattice::lwe_commit(5, blinding));
}
BENCHMARK(BM_LweCommit)->Unit(benchmark::kMicrosecond);

// The same work as the first commitment's derivation, repeatable.
void BM_LweMatrixDerivation(benchmark::State& state) {
  for (auto _ : state) {
    for (std::size_t d = 0; d < lattice::kLweDimension; ++d) benchmark::DoNotOptimize(lattice::derive_matrix_row(d));
  }
}
BENCHMARK(BM_LweMatrixDerivation)->Unit(benchmark::kMillisecond);

void BM_BalanceThreeOutputs(benchmark::State& state) {
  const std::vector<lattice::LweVector> inputs(2, lattice::LweVector(lattice::kLweDimension, 9));
  for (auto _ : state) benchmark::DoNotOptimize(lattice::balance_output_blindings(inputs, 3));
}
BENCHMARK(BM_BalanceThreeOutputs)->Unit(benchmark::kMicrosecond);

// Arg 0: the portable code; Arg 1: the AVX2 build (skipped without AVX2).
bool pick_backend(benchmark::State& state, kyber::Backend& backend) {
  backend = state.range(0) == 1 ? kyber::Backend::kAvx2 : kyber::Backend::kPortable;
  if (backend == kyber::Backend::kAvx2 && !kyber::avx2_supported()) {
    state.SkipWithError("no AVX2 on this processor");
    return false;
  }
  return true;
}

void BM_KyberKeypair(benchmark::State& state) {
  kyber::Backend backend;
  if (!pick_backend(state, backend)) return;
  const Bytes random(kyber::kKeypairRandomBytes, 0x42);
  for (auto _ : state) benchmark::DoNotOptimize(kyber::detail::keypair_derand(random, backend));
}
BENCHMARK(BM_KyberKeypair)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_KyberKeypairFromMasterSeed(benchmark::State& state) {
  const Bytes seed(64, 0x42);
  for (auto _ : state) benchmark::DoNotOptimize(kyber::keypair_from_master_seed(seed));
}
BENCHMARK(BM_KyberKeypairFromMasterSeed)->Unit(benchmark::kMicrosecond);

void BM_KyberEncapsulate(benchmark::State& state) {
  kyber::Backend backend;
  if (!pick_backend(state, backend)) return;
  const Bytes random(32, 0x17);
  for (auto _ : state) benchmark::DoNotOptimize(kyber::detail::encapsulate_derand(bench_pair().public_key, random, backend));
}
BENCHMARK(BM_KyberEncapsulate)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// What the callers pay: the generator draw included, fastest build.
void BM_KyberEncapsulateWithGenerator(benchmark::State& state) {
  const auto generator = kyber::thread_random_generator();
  for (auto _ : state) benchmark::DoNotOptimize(kyber::kyber_encapsulate(bench_pair().public_key, generator));
}
BENCHMARK(BM_KyberEncapsulateWithGenerator)->Unit(benchmark::kMicrosecond);

void BM_KyberDecapsulate(benchmark::State& state) {
  kyber::Backend backend;
  if (!pick_backend(state, backend)) return;
  for (auto _ : state) benchmark::DoNotOptimize(kyber::detail::decapsulate(bench_pair().secret_key, bench_capsule(), backend));
}
BENCHMARK(BM_KyberDecapsulate)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_KyberCandidate(benchmark::State& state) {
  kyber::Backend backend;
  if (!pick_backend(state, backend)) return;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kyber::detail::candidate_shared_secret(bench_pair().secret_key, bench_capsule(), backend));
  }
}
BENCHMARK(BM_KyberCandidate)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_KyberCpaDecrypt(benchmark::State& state) {
  kyber::Backend backend;
  if (!pick_backend(state, backend)) return;
  std::uint8_t message[32];
  for (auto _ : state) {
    kyber::cpa_decrypt(message, bench_capsule().data(), bench_pair().secret_key.data(), backend);
    benchmark::DoNotOptimize(message);
  }
}
BENCHMARK(BM_KyberCpaDecrypt)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_KyberMatrix(benchmark::State& state) {
  kyber::Backend backend;
  if (!pick_backend(state, backend)) return;
  kyber::PolyMatrix a;
  const std::uint8_t* rho = bench_pair().public_key.data() + kyber::kPolyVecBytes;
  for (auto _ : state) {
    if (backend == kyber::Backend::kAvx2) kyber::avx2::generate_matrix(a, rho, true); else kyber::generate_matrix(a, rho, true);
    benchmark::DoNotOptimize(a);
  }
}
BENCHMARK(BM_KyberMatrix)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_KeccakF1600(benchmark::State& state) {
  std::uint64_t lanes[25] = {1};
  for (auto _ : state) {
    keccak::keccak_f1600(lanes);
    benchmark::DoNotOptimize(lanes);
  }
}
BENCHMARK(BM_KeccakF1600);

void BM_ChaCha12Keystream(benchmark::State& state) {
  const Bytes key(32, 7);
  chacha::ChaChaStream stream(key, 12);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    stream.generate(out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ChaCha12Keystream)->Arg(64)->Arg(4096);

}  // namespace
