// The largest transfer the wallet builds: 50,000 ORBA less one flame to the
// recipient (121 outputs) with 29,999.999999999 ORBA of change (119 more),
// four inputs, and no decoys from the node, so all 63 other ring keys are
// made fresh. Built on 1 thread and on 8. The commitment matrix is derived
// before timing starts, as it is once per process.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_fixtures.h"
#include "operations/pipeline/output_memo.h"
#include "operations/pipeline/spend_recipes.h"
#include "primitives/signing/signing.h"
#include "operations/pipeline/transfer_build.h"
#include "primitives/aead/aes_gcm.h"
#include "primitives/common/encoding.h"
#include "primitives/common/random.h"
#include "primitives/kyber/kem.h"
#include "primitives/lattice/lattice.h"

namespace orbanite::ops {
namespace {

constexpr std::uint64_t kAmount = 50'000'000'000'000 - 1;
constexpr std::uint64_t kFee = 1000;
constexpr std::uint64_t kChange = 29'999'999'999'999;

struct Coin {
  SpendableOutput output;
  lattice::LweVector blinding;
};

struct Fixture {
  kyber::KeyPair own = kyber::keypair_derand(Bytes(64, 1));
  kyber::KeyPair recipient = kyber::keypair_derand(Bytes(64, 2));
  std::vector<Coin> coins;

  Fixture() {
    const std::uint64_t total = kAmount + kFee + kChange;
    const std::uint64_t quarter = total / 4;
    for (std::uint64_t amount : {quarter, quarter, quarter, total - 3 * quarter}) {
      auto [output, blinding] = bench_fixtures::sealed_coin(Amount::from_units(amount), own.public_key);
      coins.push_back({std::move(output), std::move(blinding)});
    }
  }

  TransferBuildRequest request(unsigned threads) const {
    TransferBuildRequest r;
    r.recipient = "pq_orba_" + base64url_encode(recipient.public_key);
    r.own_address = base64url_encode(own.public_key);
    r.amount = Amount::from_units(kAmount);
    r.fee = Amount::from_units(kFee);
    for (const Coin& coin : coins) (void)r.selection.add(coin.output, coin.blinding);
    r.kyber_secret_key = own.secret_key.clone();
    r.signing_key = wots_keygen_from_seed(Bytes(32, 7), 3);
    r.threads = threads;
    return r;
  }
};

void BM_LargestTransfer(benchmark::State& state) {
  static const Fixture fixture;
  (void)lattice::commitment_matrix();
  const auto threads = static_cast<unsigned>(state.range(0));
  std::size_t outputs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TransferBuildRequest request = fixture.request(threads);
    state.ResumeTiming();
    Result<Transaction> built = build_signed_transfer(std::move(request));
    state.PauseTiming();
    if (!built.ok()) {
      state.SkipWithError(built.error().c_str());
      break;
    }
    outputs = built->outputs.size();
    built = fail("");  // freed outside the timing
    state.ResumeTiming();
  }
  state.counters["outputs"] = static_cast<double>(outputs);
}
BENCHMARK(BM_LargestTransfer)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The serial part: the signing digest over the 240 finished outputs.
void BM_LargestTransferDigest(benchmark::State& state) {
  static const Fixture fixture;
  Result<Transaction> built = build_signed_transfer(fixture.request(0));
  if (!built.ok()) {
    state.SkipWithError(built.error().c_str());
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(transaction_signing_hash(*built));
}
BENCHMARK(BM_LargestTransferDigest)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orbanite::ops
