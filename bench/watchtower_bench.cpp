// One watchtower pass over 1,000 swaps of the wallet on the loopback fake
// node, every request one after the other as the pass makes them. Figures:
//   PassNothingToSettle  500 buyer swaps whose lock is not there yet and 500
//                        seller swaps whose secret is not revealed: the two
//                        lists, one check per swap, the cache file written
//   PassSellerClaims     1,000 seller swaps, each secret revealed: two checks,
//                        one relayed broadcast and one cache-file removal each
//   PassBuyerClaims      1,000 buyer swaps, each lock on the wallet's chain:
//                        one check, one look through the chain (1,000 locks)
//                        and one relayed claim each, the chain already synced
//   ForgetOneOfAThousand one settled swap's removal from the cache file
// Counters: requests per pass, claims completed per pass and the mean wall
// time per request. The pass's console lines go to standard output: run it
// with --benchmark_out to keep the figures apart.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_fixtures.h"
#include "operations/dex/watchtower.h"
#include "operations/pipeline/marker_address.h"
#include "primitives/common/encoding.h"
#include "primitives/common/hash.h"
#include "tests/support/fake_remote.h"
#include "tests/support/output_sealer.h"
#include "wallet/chain/block_cache.h"
#include "wallet/files/active_swaps_file.h"
#include "wallet/files/active_wallet.h"
#include "wallet/files/atomic_file.h"

namespace {

namespace fs = std::filesystem;
using namespace orbanite;

constexpr std::size_t kSwaps = 1000;

struct SwapKey {
  std::string secret;
  std::string hash;
};

struct Bench {
  fs::path root;
  fs::path wallet_folder;
  WalletKeys keys = testing::sealer_wallet_keys(42);
  WalletKeys other = testing::sealer_wallet_keys(43);
  std::vector<SwapKey> swap_keys;
  std::unique_ptr<testing::FakeRemote> remote;
};

Bench& bench() {
  static Bench* const instance = [] {
    auto* b = new Bench;
    b->root = bench_fixtures::make_bench_data_folder("watchtower");
    b->wallet_folder = b->root / "data" / "orbanite_wallet";
    for (std::size_t i = 0; i < kSwaps; ++i) {
      Bytes secret(32, 0);
      for (std::size_t k = 0; k < 8; ++k) secret[k] = static_cast<std::uint8_t>(i >> (8 * (k % 2)));
      secret[31] = 0x5a;
      b->swap_keys.push_back({hex_encode(secret), hex_encode(sha256(secret))});
    }
    b->remote = std::make_unique<testing::FakeRemote>();
    testing::use_fake_remote(*b->remote, std::chrono::milliseconds(5000));
    b->remote->on_node("GET", "/pool", testing::FakeAnswer{200, "[]"});
    return b;
  }();
  return *instance;
}

SwapContract swap_for(const Bench& b, const SwapKey& key, bool wallet_buys) {
  const WalletKeys& buyer = wallet_buys ? b.keys : b.other;
  const WalletKeys& seller = wallet_buys ? b.other : b.keys;
  SwapContract swap;
  swap.buyer_orba_address = buyer.orba_address;
  swap.buyer_btc_address = buyer.btc_address;
  swap.buyer_btc_pubkey = "02" + std::string(64, 'a');
  swap.seller_orba_address = seller.orba_address;
  swap.seller_btc_address = seller.btc_address;
  swap.seller_btc_pubkey = "03" + std::string(64, 'b');
  swap.orba_amount_flames = 1'500'000'000;
  swap.btc_amount_sats = 25'000;
  swap.htlc_hash = key.hash;
  return swap;
}

// Runs passes; `prepare` (untimed) sets the node's answers and files up first.
template <typename Prepare>
void run_passes(benchmark::State& state, Prepare prepare, const SwapSecrets& secrets = {}) {
  Bench& b = bench();
  auto [sender, receiver] = make_ui_channel();
  std::size_t requests = 0;
  std::size_t completed = 0;
  double pass_seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    prepare(b);
    b.remote->clear_requests();
    state.ResumeTiming();
    const auto started = std::chrono::steady_clock::now();
    // The channel holds 100 messages: a thread drains it as the interface would.
    std::thread drain([&receiver = receiver, &completed] {
      while (auto message = receiver.receive_for(std::chrono::seconds(30))) {
        if (message->get_if<UiMessage::SwapCompleted>()) ++completed;
        if (message->get_if<UiMessage::DexLoaded>()) return;
      }
    });
    ops::swap_watchtower_task(b.keys, {}, secrets, sender, GuiContext());
    drain.join();
    pass_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    state.PauseTiming();
    requests = 0;
    for (const auto& r : b.remote->requests())
      if (r.role == testing::RemoteRole::Node || r.role == testing::RemoteRole::Relay) ++requests;
    state.ResumeTiming();
  }
  state.counters["requests"] = static_cast<double>(requests);
  state.counters["completed"] = static_cast<double>(completed) / static_cast<double>(state.iterations());
  state.counters["us_per_request"] =
      pass_seconds * 1e6 / static_cast<double>(state.iterations()) / static_cast<double>(requests);
}

void BM_PassNothingToSettle(benchmark::State& state) {
  bool served = false;
  run_passes(state, [&served](Bench& b) {
    if (served) return;
    served = true;
    std::vector<SwapContract> swaps;
    for (std::size_t i = 0; i < kSwaps; ++i) {
      const bool buys = i % 2 == 0;
      swaps.push_back(swap_for(b, b.swap_keys[i], buys));
      if (buys) {
        b.remote->on_node("GET", "/htlc/lock/exists/" + b.swap_keys[i].hash,
                          testing::FakeAnswer{200, R"({"exists":false})"});
      } else {
        b.remote->on_node("GET", "/htlc/secret/" + b.swap_keys[i].hash,
                          testing::FakeAnswer{200, R"({"success":false})"});
      }
    }
    b.remote->on_node("GET", "/swaps", testing::FakeAnswer{200, write_swap_list(swaps)});
  });
}
BENCHMARK(BM_PassNothingToSettle)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PassSellerClaims(benchmark::State& state) {
  bool served = false;
  run_passes(state, [&served](Bench& b) {
    if (served) return;
    served = true;
    std::vector<SwapContract> swaps;
    for (std::size_t i = 0; i < kSwaps; ++i) {
      swaps.push_back(swap_for(b, b.swap_keys[i], false));
      b.remote->on_node("GET", "/htlc/secret/" + b.swap_keys[i].hash,
                        testing::FakeAnswer{200, R"({"success":true,"secret":")" + b.swap_keys[i].secret + "\"}"});
    }
    b.remote->on_node("GET", "/swaps", testing::FakeAnswer{200, write_swap_list(swaps)});
    b.remote->on_node("POST", "/btc/broadcast", testing::FakeAnswer{200, R"({"success":true,"txid":"00"})"});
  });
}
BENCHMARK(BM_PassSellerClaims)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_PassBuyerClaims(benchmark::State& state) {
  Bench& b = bench();
  SwapSecrets secrets;
  for (const SwapKey& key : b.swap_keys) secrets[key.hash] = SecretString(key.secret);
  bool served = false;
  run_passes(
      state,
      [&served](Bench& b) {
        if (served) return;
        served = true;
        const Bytes key = testing::wallet_public_key(b.keys);
        std::vector<SwapContract> swaps;
        std::vector<testing::FakeBlock> blocks;
        for (std::size_t i = 0; i < kSwaps; ++i) {
          swaps.push_back(swap_for(b, b.swap_keys[i], true));
          b.remote->on_node("GET", "/htlc/lock/exists/" + b.swap_keys[i].hash,
                            testing::FakeAnswer{200, R"({"exists":true})"});
          testing::FakeBlock block;
          block.height = i + 1;
          block.timestamp = 1'700'000'000 + static_cast<std::int64_t>(i);
          block.transaction = testing::transfer(
              {testing::value_output(key, ops::kHtlcPrefix, 1'000'000'000, testing::OutputSize::Compact),
               testing::value_output(key, ops::kHtlcPrefix, 500'000'000, testing::OutputSize::Compact)});
          block.transaction.tx_type = HTLCLock{b.swap_keys[i].hash, 999'999};
          blocks.push_back(std::move(block));
        }
        b.remote->serve_chain(std::move(blocks));
        b.remote->on_node("GET", "/swaps", testing::FakeAnswer{200, write_swap_list(swaps)});
        b.remote->on_node("POST", "/htlc/claim", testing::FakeAnswer{200, "ok"});
        // The wallet's refresh keeps its chain synced: the pass finds it so.
        if (!sync_chain_view("Principal")) std::abort();
      },
      secrets);
}
BENCHMARK(BM_PassBuyerClaims)->Unit(benchmark::kMillisecond)->Iterations(2);

// What each settled swap costs the cache file: one removal from the list
// of 1,000, the whole file read and rewritten.
void BM_ForgetOneOfAThousand(benchmark::State& state) {
  Bench& b = bench();
  std::vector<SwapContract> swaps;
  for (std::size_t i = 0; i < kSwaps; ++i) swaps.push_back(swap_for(b, b.swap_keys[i], false));
  const std::string list = write_swap_list(swaps);
  const fs::path path = b.wallet_folder / "active_swaps_cache.json";
  std::size_t at = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!write_file_atomically(path, std::string_view(list))) {
      state.SkipWithError("no cache file");
      break;
    }
    state.ResumeTiming();
    forget_active_swap(b.swap_keys[at++ % kSwaps].hash);
  }
  state.counters["file_MB"] = static_cast<double>(list.size()) / 1048576.0;
}
BENCHMARK(BM_ForgetOneOfAThousand)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace
