// One encrypted message sent whole, wall time: the chain view (already
// synced: same heights), the scan of a wallet with one coin, the memo and
// change outputs, the ring with its 63 fresh keys (the node offers no
// decoys), the signatures, and the post through the relay of the loopback
// node. The scan cache is removed between runs (untimed) so the same coin
// is spent again; the key cursor moves on as it does in use.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/bench_fixtures.h"
#include "operations/memo/memo.h"
#include "primitives/lattice/lattice.h"
#include "tests/support/fake_remote.h"
#include "tests/support/output_sealer.h"
#include "wallet/files/active_wallet.h"
#include "wallet/files/wallet_paths.h"

namespace {

namespace fs = std::filesystem;
using namespace orbanite;

struct Bench {
  fs::path root;
  WalletKeys keys = testing::sealer_wallet_keys(51);
  WalletKeys recipient = testing::sealer_wallet_keys(52);
  KeyCursorHandle cursor = std::make_shared<OneTimeKeyCursor>("Principal");
  std::unique_ptr<testing::FakeRemote> remote;
};

Bench& bench() {
  static Bench* const instance = [] {
    auto* b = new Bench;
    b->root = bench_fixtures::make_bench_data_folder("memo");
    b->keys.master_seed_hex = std::string(128, '3');
    b->remote = std::make_unique<testing::FakeRemote>();
    testing::use_fake_remote(*b->remote, std::chrono::milliseconds(5000));
    testing::FakeBlock block;
    block.height = 1;
    block.transaction =
        testing::transfer({testing::value_output(testing::wallet_public_key(b->keys), "pq_orba_", 1'000'000'000)});
    b->remote->serve_chain({block});
    b->remote->on_node("GET", "/get_decoys/63", testing::FakeAnswer{200, "[]"});
    b->remote->on_node("POST", "/send_tx", testing::FakeAnswer{200, "{}"});
    return b;
  }();
  return *instance;
}

void BM_MemoSend(benchmark::State& state) {
  Bench& b = bench();
  (void)lattice::commitment_matrix();
  const std::string destination = "pq_orba_" + b.recipient.orba_address;
  for (auto _ : state) {
    state.PauseTiming();
    if (auto cache = wallet_cache_path("Principal")) {
      std::error_code ignored;
      fs::remove(*cache, ignored);
    }
    ops::SpendingWallet wallet{"Principal", b.keys.orba_address, SecretString(b.keys.master_seed_hex),
                               SecretString(b.keys.kyber_secret_hex), 0, b.cursor};
    state.ResumeTiming();
    ops::SpendResult sent = ops::send_memo_tx(
        wallet, ops::MemoArguments{destination, ops::MemoKind::kMessage, "Rendez-vous à midi.", false});
    if (!sent.ok()) {
      state.SkipWithError(sent.failure->c_str());
      break;
    }
  }
}
BENCHMARK(BM_MemoSend)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace
