// The name purchase's worst case: the account's authorised key at index 999,
// the last the search looks at, so all 1,000 key pairs are made (spread over
// the cores) before the request is signed and posted to the loopback name
// service. Each iteration starts from a wallet that has signed nothing. The
// key search alone is timed beside it, on every core and on one.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/bench_fixtures.h"
#include "operations/ons/ons_names.h"
#include "primitives/common/encoding.h"
#include "tests/support/fake_remote.h"
#include "tests/support/output_sealer.h"
#include "wallet/files/active_wallet.h"

namespace orbanite::ops {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kAuthorisedIndex = 999;

struct Bench {
  fs::path root;
  fs::path wallet_folder;
  WalletKeys keys = testing::sealer_wallet_keys(41);
  SecretBytes seed;
  std::string authorised_key;
  std::unique_ptr<testing::FakeRemote> remote;
};

Bench& bench() {
  static Bench* const instance = [] {
    auto* b = new Bench;
    b->root = bench_fixtures::make_bench_data_folder("ons");
    b->wallet_folder = b->root / "data" / "orbanite_wallet";
    b->keys.master_seed_hex = std::string(128, '7');
    b->seed = std::move(*hex_decode_secret(b->keys.master_seed_hex));
    b->authorised_key = wots_keygen_from_seed(b->seed.view().first(32), kAuthorisedIndex).public_key;
    b->remote = std::make_unique<testing::FakeRemote>();
    testing::use_fake_remote(*b->remote, std::chrono::milliseconds(5000));
    b->remote->serve_chain({});
    b->remote->on_node("GET", "/info", testing::FakeAnswer{200, R"({"blocks":1,"l2_blocks":0})"});
    b->remote->on_sequencer("GET", "/balance/" + b->keys.orba_address,
                            testing::FakeAnswer{200, R"({"balance":1000000,"authorized_wots_key":")" +
                                                         b->authorised_key + R"("})"});
    b->remote->on_sequencer("POST", "/send", testing::FakeAnswer{200, R"({"status":"ok"})"});
    return b;
  }();
  return *instance;
}

// A wallet that has signed nothing yet.
void forget_signed(const Bench& b) {
  for (const char* name : {"Principal_ons_requests.json", "Principal.cache", "Principal.wots"})
    fs::remove(b.wallet_folder / name);
}

void BM_PurchaseWithKeyAt999(benchmark::State& state) {
  Bench& b = bench();
  for (auto _ : state) {
    state.PauseTiming();
    forget_signed(b);
    DomainPurchase purchase{"alice.orba", b.keys.orba_address, 1500,
                            SpendingWallet{"Principal", b.keys.orba_address, SecretString(b.keys.master_seed_hex),
                                           SecretString(b.keys.kyber_secret_hex), 0,
                                           std::make_shared<OneTimeKeyCursor>("Principal")}};
    state.ResumeTiming();
    const Outcome outcome = buy_domain_task(std::move(purchase));
    if (!outcome.succeeded) {
      state.SkipWithError(outcome.text.c_str());
      break;
    }
  }
}
BENCHMARK(BM_PurchaseWithKeyAt999)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The search alone: all cores (the purchase's way), then one thread.
void BM_KeySearchTo999(benchmark::State& state) {
  Bench& b = bench();
  const auto threads = static_cast<unsigned>(state.range(0));
  for (auto _ : state) {
    std::uint32_t found = 0;
    if (threads == 0) {
      found = find_authorized_key(b.seed.view().first(32), b.authorised_key).value_or(0);
    } else {
      for (std::uint32_t i = 0; i < kOnsKeySearchLength; ++i) {
        if (wots_keygen_from_seed(b.seed.view().first(32), i).public_key == b.authorised_key) {
          found = i;
          break;
        }
      }
    }
    if (found != kAuthorisedIndex) state.SkipWithError("key not found at 999");
  }
}
BENCHMARK(BM_KeySearchTo999)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace orbanite::ops
