// The build of a bridge deposit (the bond's is the same shape): the clear
// lock output, one change output, four inputs and no decoys from the node,
// so all 63 other ring keys are made fresh. Built on 1 thread and on 8: the
// ring's key generations, the two commitments and the signatures spread
// over the cores. The commitment matrix is derived before timing starts.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_fixtures.h"
#include "operations/pipeline/spend_recipes.h"
#include "operations/pipeline/transfer_build.h"
#include "primitives/common/encoding.h"
#include "primitives/common/random.h"
#include "primitives/kyber/kem.h"
#include "primitives/lattice/lattice.h"

namespace orbanite::ops {
namespace {

constexpr std::uint64_t kLocked = 25'000'000'000;
constexpr std::uint64_t kCoin = 10'000'000'000;

struct Fixture {
  kyber::KeyPair own = kyber::keypair_derand(Bytes(64, 1));
  std::vector<std::pair<SpendableOutput, lattice::LweVector>> coins;

  Fixture() {
    for (int i = 0; i < 4; ++i) {
      coins.push_back(bench_fixtures::sealed_coin(Amount::from_units(kCoin), own.public_key));
    }
  }

  TransferBuildRequest request(unsigned threads) const {
    TransferBuildRequest r;
    r.own_address = base64url_encode(own.public_key);
    r.recipient = r.own_address;
    r.fee = Amount::from_units(1000);
    for (const auto& [coin, blinding] : coins) (void)r.selection.add(coin, blinding);
    r.kyber_secret_key = own.secret_key.clone();
    r.signing_key = wots_keygen_from_seed(Bytes(32, 7), 3);
    r.kind = TransactionType(L2BridgeLock{"pelican", "cle"});
    r.clear_outputs.push_back(ClearOutput{"BRIDGE_L2_PELICAN", "L2_BRIDGE_LOCK", Amount::from_units(kLocked)});
    r.split_denominations = false;
    r.threads = threads;
    return r;
  }
};

void BM_BridgeDepositBuild(benchmark::State& state) {
  static const Fixture fixture;
  (void)lattice::commitment_matrix();
  const auto threads = static_cast<unsigned>(state.range(0));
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
    built = fail("");  // freed outside the timing
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BridgeDepositBuild)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

}  // namespace
}  // namespace orbanite::ops
