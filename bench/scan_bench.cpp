// The chain view and its scans on a large synthetic chain made with the
// wallet's own primitives: real Kyber capsules, AES-GCM vaults holding the
// builders' memo (amount, random value, 1,024-word blinding) and lattice
// commitments; about one output in 20 is the wallet's, some of those spent.
//
// ORBANITE_SCAN_BENCH_MB sets the chain file's size (1024 by default; CI only
// builds this program). The node, ticker and name service are the loopback
// fake. Figures printed as counters:
//   LoadChainFile       first parse of the file into the view; peak memory / file size
//   FirstBalanceScan/T  trial opens of every output on T threads, per output and core
//   RefreshNoNewBlock   the whole balance refresh, network waits on loopback included
//   RefreshTenNewBlocks the same with 10 new entries; bytes written onto the file; the
//                       ratio to the same refresh after another writer replaced the
//                       cache file, and to one durable write of the cache's bytes
//   WholeListRewrite    what rewriting the whole list costs (the form this replaces)
//   WholeListReparse    what reading and parsing the whole text costs on each scan
//   OpenForeignOutput   one trial open of another wallet's output, caches warm
//   TrialOpenByKind     trial opens of the list, cold, the wallet's outputs and the others' apart
//   LoopbackNodeRequest one node request on the fake: the floor under every refresh
//   RefreshParts        the sync's fast path and the covered scan (cache load included)
//   CommitmentCheck     the check that an owned output's commitment backs its memo, once per
//                       output, beside the trial open that found it the wallet's; the scan's
//                       memoised check, first and later calls
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_fixtures.h"
#include "primitives/common/encoding.h"
#include "primitives/json/reader.h"
#include "primitives/json/writer.h"
#include "primitives/kyber/kem.h"
#include "primitives/ring/ring.h"
#include "tests/support/fake_remote.h"
#include "tests/support/output_sealer.h"
#include "wallet/chain/block_cache.h"
#include "wallet/chain/chain_file.h"
#include "wallet/chain/chain_scan.h"
#include "wallet/chain/output_memo.h"
#include "wallet/chain/output_open.h"
#include "primitives/common/parallel_for.h"
#include "wallet/files/active_wallet.h"
#include "wallet/files/atomic_file.h"
#include "wallet/files/wallet_cache_file.h"
#include "wallet/net/node_request.h"
#include "wallet/tasks/scan_tasks.h"

namespace {

namespace fs = std::filesystem;
using namespace orbanite;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kOutputsPerBlock = 4;
constexpr int kMineOneIn = 20;

std::uint64_t target_bytes() {
  const char* size = std::getenv("ORBANITE_SCAN_BENCH_MB");
  const long mb = size ? std::atol(size) : 1024;
  return static_cast<std::uint64_t>(mb > 0 ? mb : 1) << 20;
}

std::uint64_t peak_rss_bytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
  return 0;
}
void reset_peak_rss() { std::ofstream("/proc/self/clear_refs") << "5"; }

struct Bench {
  fs::path root;
  fs::path chain_path;
  std::uint64_t file_bytes = 0;
  std::size_t blocks = 0;
  std::size_t outputs = 0;
  std::size_t mine = 0;
  WalletKeys keys = testing::sealer_wallet_keys(42);
  SecretBytes secret_key;
  std::unique_ptr<testing::FakeRemote> remote;
  std::atomic<std::uint64_t> node_height{0};
  std::mutex new_entries_lock;
  std::string new_entries = "[]";
  ChainView view;
  double load_seconds = 0;
  double load_peak_ratio = 0;
};

// One block: kOutputsPerBlock real outputs, about 1 in 20 the wallet's; every
// third block spends one of the wallet's earlier outputs.
std::string make_block(std::uint64_t height, const Bytes& mine, const Bytes& other, const SecretBytes& secret,
                       std::vector<std::string>& my_capsules, std::mutex& lock, std::size_t& mine_count) {
  std::vector<TransactionOutput> outputs;
  for (std::size_t i = 0; i < kOutputsPerBlock; ++i) {
    const bool is_mine = (height * kOutputsPerBlock + i) % kMineOneIn == 0;
    outputs.push_back(testing::value_output(is_mine ? mine : other, i % 2 ? "L2_ORBA_" : "pq_orba_", 1000 + height));
    if (is_mine) {
      std::lock_guard hold(lock);
      my_capsules.push_back(outputs.back().kyber_capsule);
      ++mine_count;
    }
  }
  std::vector<std::string> spends;
  if (height % 3 == 0) {
    std::lock_guard hold(lock);
    if (!my_capsules.empty()) spends.push_back(output_key_image(my_capsules[height % my_capsules.size()], secret));
  }
  testing::FakeBlock block;
  block.height = height;
  block.timestamp = 1'700'000'000 + static_cast<std::int64_t>(height) * 60;
  block.transaction = testing::transfer(std::move(outputs), std::move(spends), "wots_" + std::to_string(height));
  // The file's form: members sorted at every depth.
  return json::to_text(json::parse(testing::block_entry_json(block)).value());
}

Bench& bench() {
  static Bench* const instance = [] {
    auto* b = new Bench;
    b->root = bench_fixtures::make_bench_data_folder("scan");
    b->chain_path = b->root / "data" / "orbanite_wallet" / "Principal_chain.json";
    b->secret_key = std::move(*hex_decode_secret(b->keys.kyber_secret_hex));

    // The chain file, written in batches so generating it needs little memory.
    const Bytes mine = testing::wallet_public_key(b->keys);
    const Bytes other = testing::wallet_public_key(testing::sealer_wallet_keys(43));
    std::vector<std::string> my_capsules;
    std::mutex lock;
    std::ofstream out(b->chain_path, std::ios::binary);
    out << '[';
    const std::uint64_t target = target_bytes();
    std::uint64_t written = 1;
    std::uint64_t height = 1;
    const auto started = Clock::now();
    while (written < target) {
      const std::size_t batch = 32;
      std::vector<std::string> texts(batch);
      parallel_for(batch, [&](std::size_t i) {
        texts[i] = make_block(height + i, mine, other, b->secret_key, my_capsules, lock, b->mine);
      });
      for (const std::string& text : texts) {
        if (written > 1) out << ',';
        out << text;
        written += text.size() + 1;
      }
      height += batch;
      b->blocks += batch;
    }
    out << ']';
    out.close();
    // On disk before anything is timed, as a chain file of an earlier session
    // is: else the first append's flush would write the whole gigabyte.
    if (const int fd = ::open(b->chain_path.c_str(), O_RDONLY); fd >= 0) {
      (void)::fsync(fd);
      ::close(fd);
    }
    b->outputs = b->blocks * kOutputsPerBlock;
    b->file_bytes = fs::file_size(b->chain_path);
    b->node_height = height - 1;
    std::fprintf(stderr, "chain file: %.1f MB, %zu blocks, %zu outputs (%zu the wallet's), built in %.1f s\n",
                 b->file_bytes / 1048576.0, b->blocks, b->outputs, b->mine,
                 std::chrono::duration<double>(Clock::now() - started).count());
    malloc_trim(0);

    // The first parse into the view, with its peak memory.
    reset_peak_rss();
    const std::uint64_t base = peak_rss_bytes();
    const auto load_start = Clock::now();
    b->view = load_chain_file(b->chain_path).view;
    b->load_seconds = std::chrono::duration<double>(Clock::now() - load_start).count();
    b->load_peak_ratio = static_cast<double>(peak_rss_bytes() - base) / static_cast<double>(b->file_bytes);

    // The loopback node: /info at the local height, new entries on demand.
    b->remote = std::make_unique<testing::FakeRemote>();
    testing::use_fake_remote(*b->remote, std::chrono::milliseconds(5000));
    b->remote->on_node("GET", "/info", [b](const testing::RecordedRequest&) {
      return testing::FakeAnswer{200, R"({"blocks":)" + std::to_string(b->node_height.load()) +
                                          R"(,"l2_blocks":0,"last_price_sats":250})"};
    });
    b->remote->on_node("GET", "/sync_blocks", [b](const testing::RecordedRequest&) {
      std::lock_guard hold(b->new_entries_lock);
      return testing::FakeAnswer{200, b->new_entries};
    });
    b->remote->on_ticker(testing::FakeAnswer{200, R"({"price":"97000.5"})"});
    b->remote->on_sequencer("GET", "/balance/" + b->keys.orba_address, testing::FakeAnswer{200, R"({"balance":1})"});
    b->remote->on_node("GET", "/btc/balance?address=" + b->keys.btc_address, testing::FakeAnswer{200, R"({"balance":1})"});
    b->remote->on_node("GET", "/supply", testing::FakeAnswer{200, "1"});
    b->remote->on_node("GET", "/jackpot", testing::FakeAnswer{200, "[1,2]"});
    return b;
  }();
  return *instance;
}

void BM_LoadChainFile(benchmark::State& state) {
  Bench& b = bench();
  for (auto _ : state) state.SetIterationTime(b.load_seconds);
  state.counters["file_MB"] = b.file_bytes / 1048576.0;
  state.counters["entries"] = static_cast<double>(b.view.size());
  state.counters["MB_per_s"] = b.file_bytes / 1048576.0 / b.load_seconds;
  state.counters["peak_over_file"] = b.load_peak_ratio;
}
BENCHMARK(BM_LoadChainFile)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The first full scan of a wallet with an empty cache: every addressed output
// is tried. Reported per output not the wallet's and per core.
void BM_FirstBalanceScan(benchmark::State& state) {
  Bench& b = bench();
  const unsigned threads = static_cast<unsigned>(state.range(0));
  const unsigned cores = threads ? threads : std::max(1u, std::thread::hardware_concurrency());
  std::size_t opened = 0;
  double seconds = 0;
  for (auto _ : state) {
    WalletCache cache;
    bool changed = false;
    opened = 0;
    const auto start = Clock::now();
    scan_wallet_outputs(
        b.view, b.secret_key, cache, changed,
        [&](const BlockEntry&, const OutputView&, const std::string* payload) { opened += payload != nullptr; },
        threads);
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
  }
  state.counters["threads"] = cores;
  state.counters["outputs"] = static_cast<double>(b.outputs);
  state.counters["opened"] = static_cast<double>(opened);
  state.counters["us_per_output_core"] = seconds * 1e6 * cores / static_cast<double>(b.outputs);
}
BENCHMARK(BM_FirstBalanceScan)->Arg(1)->Arg(8)->Arg(0)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The balance refresh as the dashboard runs it every 15 s: the cache already
// covers the list and the node reports no new block.
void BM_RefreshNoNewBlock(benchmark::State& state) {
  Bench& b = bench();
  auto [sender, receiver] = make_ui_channel();
  // The first run loads the held view into the block cache and fills the scan cache.
  refresh_wallet_task(b.keys, sender, GuiContext(), {});
  while (receiver.try_receive()) {
  }
  for (auto _ : state) {
    refresh_wallet_task(b.keys, sender, GuiContext(), {});
    auto message = receiver.try_receive();
    if (!message || !message->get_if<UiMessage::WalletRefreshed>()) state.SkipWithError("no figures");
  }
}
BENCHMARK(BM_RefreshNoNewBlock)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Puts 10 new entries on the node, above its height.
void serve_ten_new_blocks(Bench& b) {
  static const Bytes mine = testing::wallet_public_key(b.keys);
  static const Bytes other = testing::wallet_public_key(testing::sealer_wallet_keys(43));
  std::vector<std::string> capsules;
  std::mutex lock;
  std::size_t count = 0;
  const std::uint64_t first = b.node_height + 1;
  std::string answer = "[";
  for (std::uint64_t h = first; h < first + 10; ++h)
    answer += (answer.size() > 1 ? "," : "") + make_block(h, mine, other, b.secret_key, capsules, lock, count);
  answer += "]";
  std::lock_guard hold(b.new_entries_lock);
  b.new_entries = std::move(answer);
  b.node_height = first + 9;
}

// CPU time of the calling thread, in seconds.
double thread_cpu_seconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void BM_RefreshTenNewBlocks(benchmark::State& state) {
  Bench& b = bench();
  auto [sender, receiver] = make_ui_channel();
  refresh_wallet_task(b.keys, sender, GuiContext(), {});
  const fs::path cache_path = b.root / "data" / "orbanite_wallet" / "Principal.cache";
  std::uint64_t written = 0;
  double sync_s = 0, scan_s = 0, held_s = 0, file_changed_s = 0, durable_write_s = 0;
  double held_cpu_s = 0, file_changed_cpu_s = 0;
  for (auto _ : state) {
    state.PauseTiming();
    serve_ten_new_blocks(b);
    const std::uint64_t before = fs::file_size(b.chain_path);
    state.ResumeTiming();
    const auto held_start = Clock::now();
    const double held_cpu = thread_cpu_seconds();
    refresh_wallet_task(b.keys, sender, GuiContext(), {});
    held_cpu_s += thread_cpu_seconds() - held_cpu;
    held_s += std::chrono::duration<double>(Clock::now() - held_start).count();
    state.PauseTiming();
    written = fs::file_size(b.chain_path) - before;
    while (receiver.try_receive()) {
    }
    // The same refresh after another writer replaced the cache file with
    // the same content: nothing held in memory can serve it.
    serve_ten_new_blocks(b);
    {
      const FileContent text = read_whole_file(cache_path, kMaxScanCacheFileBytes);
      if (!text || !write_file_atomically(cache_path, std::string_view(*text)).ok()) state.SkipWithError("copy");
      // The floor under any save of it: the cache's bytes written durably.
      const auto write_start = Clock::now();
      if (!write_file_atomically(b.root / "cache-copy", std::string_view(*text)).ok()) state.SkipWithError("write");
      durable_write_s += std::chrono::duration<double>(Clock::now() - write_start).count();
    }
    const auto changed_start = Clock::now();
    const double changed_cpu = thread_cpu_seconds();
    refresh_wallet_task(b.keys, sender, GuiContext(), {});
    file_changed_cpu_s += thread_cpu_seconds() - changed_cpu;
    file_changed_s += std::chrono::duration<double>(Clock::now() - changed_start).count();
    while (receiver.try_receive()) {
    }
    // The same again, timed in its two parts.
    serve_ten_new_blocks(b);
    const auto t0 = Clock::now();
    auto view = sync_chain_view();
    const auto t1 = Clock::now();
    benchmark::DoNotOptimize(balances_from_chain("Principal", *view, b.node_height, b.keys));
    const auto t2 = Clock::now();
    sync_s += std::chrono::duration<double>(t1 - t0).count();
    scan_s += std::chrono::duration<double>(t2 - t1).count();
    state.ResumeTiming();
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["bytes_written"] = static_cast<double>(written);
  state.counters["new_entries_bytes"] = static_cast<double>(b.new_entries.size());
  state.counters["sync_ms"] = sync_s * 1e3 / runs;
  state.counters["scan_and_cache_save_ms"] = scan_s * 1e3 / runs;
  state.counters["cache_file_MB"] = static_cast<double>(fs::file_size(cache_path)) / 1048576.0;
  // In this run: the refresh with the cache held in memory, the refresh
  // whose cache file another writer replaced, and one durable write of the
  // cache's bytes.
  state.counters["held_ms"] = held_s * 1e3 / runs;
  state.counters["file_changed_ms"] = file_changed_s * 1e3 / runs;
  state.counters["held_over_file_changed"] = held_s / file_changed_s;
  state.counters["held_cpu_ms"] = held_cpu_s * 1e3 / runs;
  state.counters["file_changed_cpu_ms"] = file_changed_cpu_s * 1e3 / runs;
  state.counters["held_over_file_changed_cpu"] = held_cpu_s / file_changed_cpu_s;
  state.counters["durable_cache_write_ms"] = durable_write_s * 1e3 / runs;
  state.counters["held_over_durable_write"] = held_s / durable_write_s;
}
BENCHMARK(BM_RefreshTenNewBlocks)->Unit(benchmark::kMillisecond)->Iterations(6);

// The form this replaces: the whole list written again after each download...
void BM_WholeListRewrite(benchmark::State& state) {
  Bench& b = bench();
  const fs::path copy = b.root / "rewrite.json";
  for (auto _ : state) {
    const std::string text = b.view.to_json();
    if (!write_file_atomically(copy, text).ok()) state.SkipWithError("write failed");
  }
  fs::remove(copy);
  state.counters["bytes_written"] = static_cast<double>(b.file_bytes);
}
BENCHMARK(BM_WholeListRewrite)->Unit(benchmark::kMillisecond)->Iterations(1);

// ...and read and parsed whole, entries and transactions, by every scan.
void BM_WholeListReparse(benchmark::State& state) {
  Bench& b = bench();
  double peak_ratio = 0;
  for (auto _ : state) {
    malloc_trim(0);
    reset_peak_rss();
    const std::uint64_t base = peak_rss_bytes();
    FileContent text = read_whole_file(b.chain_path, kMaxChainFileBytes);
    if (!text) state.SkipWithError("read failed");
    auto entries = json::read_json_array(text ? *text : std::string());
    if (!entries) state.SkipWithError("parse failed");
    std::size_t reads = 0;
    for (const json::Value& entry : *entries) {
      const json::Value* transaction = entry.find("transaction");
      if (transaction && Transaction::from_json_value(*transaction)) ++reads;
    }
    benchmark::DoNotOptimize(reads);
    peak_ratio = static_cast<double>(peak_rss_bytes() - base) / static_cast<double>(b.file_bytes);
  }
  state.counters["peak_over_file"] = peak_ratio;
}
BENCHMARK(BM_WholeListReparse)->Unit(benchmark::kMillisecond)->Iterations(1);


// One trial open of an output that is not the wallet's.
void BM_OpenForeignOutput(benchmark::State& state) {
  const Bytes other = testing::wallet_public_key(testing::sealer_wallet_keys(43));
  const TransactionOutput output = testing::value_output(other, "pq_orba_", 5);
  const SecretBytes secret = std::move(*hex_decode_secret(testing::sealer_wallet_keys(42).kyber_secret_hex));
  for (auto _ : state) benchmark::DoNotOptimize(open_sealed_output(output.kyber_capsule, output.aes_vault, secret));
}
BENCHMARK(BM_OpenForeignOutput);

// Trial opens of outputs that are not the wallet's, side by side in one run:
// one at a time, and four at once through the scans' batch, each against a
// full decapsulation measured in the same loop.
void BM_TrialOpenOneAndFour(benchmark::State& state) {
  const Bytes other = testing::wallet_public_key(testing::sealer_wallet_keys(43));
  std::vector<TransactionOutput> outputs;
  for (std::uint64_t amount = 1; amount <= 4; ++amount) outputs.push_back(testing::value_output(other, "pq_orba_", amount));
  std::vector<OutputView> views;
  for (const TransactionOutput& o : outputs) views.push_back(OutputView{o.stealth_address, o.kyber_capsule, o.aes_vault});
  const std::vector<const OutputView*> group = {&views[0], &views[1], &views[2], &views[3]};
  const Bytes capsule = *hex_decode(outputs[0].kyber_capsule);
  const SecretBytes secret = std::move(*hex_decode_secret(testing::sealer_wallet_keys(42).kyber_secret_hex));
  std::vector<std::optional<std::string>> results(group.size());
  constexpr int kRounds = 64;
  Clock::duration one{}, four{}, decapsulation{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int r = 0; r < kRounds; ++r)
      benchmark::DoNotOptimize(open_sealed_output(outputs[r % 4].kyber_capsule, outputs[r % 4].aes_vault, secret));
    const auto t1 = Clock::now();
    for (int r = 0; r < kRounds / 4; ++r) {
      open_sealed_outputs(group, secret, results);
      benchmark::DoNotOptimize(results.data());
    }
    const auto t2 = Clock::now();
    for (int r = 0; r < kRounds; ++r) benchmark::DoNotOptimize(kyber::decapsulate(secret, capsule));
    const auto t3 = Clock::now();
    one += t1 - t0;
    four += t2 - t1;
    decapsulation += t3 - t2;
  }
  const double opens = static_cast<double>(state.iterations()) * kRounds;
  const auto per_open_us = [&](Clock::duration d) { return std::chrono::duration<double>(d).count() * 1e6 / opens; };
  state.counters["one_at_a_time_us"] = per_open_us(one);
  state.counters["in_fours_us"] = per_open_us(four);
  state.counters["decapsulation_us"] = per_open_us(decapsulation);
  state.counters["one_over_decapsulation"] = per_open_us(one) / per_open_us(decapsulation);
  state.counters["fours_over_decapsulation"] = per_open_us(four) / per_open_us(decapsulation);
}
BENCHMARK(BM_TrialOpenOneAndFour);

// One node request on the loopback fake: the floor under every refresh.
void BM_LoopbackNodeRequest(benchmark::State& state) {
  (void)bench();
  for (auto _ : state) benchmark::DoNotOptimize(node_request("GET", "/supply"));
}
BENCHMARK(BM_LoopbackNodeRequest)->Unit(benchmark::kMillisecond);

// The refresh's parts apart: the sync's fast path, and the scan of a list
// the cache already covers (cache load included).
void BM_RefreshParts(benchmark::State& state) {
  Bench& b = bench();
  auto view = sync_chain_view();
  double sync_s = 0, scan_s = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    view = sync_chain_view();
    auto t1 = Clock::now();
    benchmark::DoNotOptimize(balances_from_chain("Principal", *view, b.node_height, b.keys));
    auto t2 = Clock::now();
    sync_s += std::chrono::duration<double>(t1 - t0).count();
    scan_s += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["sync_ms"] = sync_s * 1e3 / static_cast<double>(state.iterations());
  state.counters["covered_scan_ms"] = scan_s * 1e3 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RefreshParts)->Unit(benchmark::kMillisecond)->Iterations(10);

// The cost of one trial open, apart for the wallet's outputs and the others'.
void BM_TrialOpenByKind(benchmark::State& state) {
  Bench& b = bench();
  for (auto _ : state) {
    double mine_s = 0, other_s = 0;
    std::size_t mine_n = 0, other_n = 0;
    b.view.for_each([&](const BlockEntry& entry) {
      for (const OutputView& o : entry.outputs()) {
        const auto t0 = Clock::now();
        auto r = open_sealed_output(o.kyber_capsule, o.aes_vault, b.secret_key);
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        if (r) mine_s += s, ++mine_n; else other_s += s, ++other_n;
      }
    });
    state.counters["mine_us"] = mine_s / mine_n * 1e6;
    state.counters["other_us"] = other_s / other_n * 1e6;
  }
}
BENCHMARK(BM_TrialOpenByKind)->Iterations(1)->Unit(benchmark::kMillisecond);

// The commitment check of an owned output (the matrix already derived), and
// the trial open that found it the wallet's, in the same run.
void BM_CommitmentCheck(benchmark::State& state) {
  const WalletKeys keys = testing::sealer_wallet_keys(42);
  const SecretBytes secret = std::move(*hex_decode_secret(keys.kyber_secret_hex));
  std::vector<TransactionOutput> outputs;
  for (std::uint64_t i = 0; i < 16; ++i)
    outputs.push_back(testing::value_output(testing::wallet_public_key(keys), "pq_orba_", 1000 + i));
  const BlockEntry entry(json::parse(testing::block_entry_json([&] {
                           testing::FakeBlock block;
                           block.height = 1;
                           block.transaction = testing::transfer(outputs);
                           return block;
                         }()))
                             .value());
  std::vector<std::string> payloads;
  for (const OutputView& o : entry.outputs()) payloads.push_back(*open_sealed_output(o.kyber_capsule, o.aes_vault, secret));
  (void)commitment_backs_payload(entry, entry.outputs()[0], payloads[0]);  // derives the matrix
  double check_s = 0, open_s = 0;
  std::size_t checks = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < payloads.size(); ++i) {
      const OutputView& o = entry.outputs()[i];
      const auto t0 = Clock::now();
      benchmark::DoNotOptimize(open_sealed_output(o.kyber_capsule, o.aes_vault, secret));
      const auto t1 = Clock::now();
      if (!commitment_backs_payload(entry, o, payloads[i])) state.SkipWithError("an honest output failed");
      const auto t2 = Clock::now();
      open_s += std::chrono::duration<double>(t1 - t0).count();
      check_s += std::chrono::duration<double>(t2 - t1).count();
      ++checks;
    }
  }
  state.counters["check_us"] = check_s / static_cast<double>(checks) * 1e6;
  state.counters["open_us"] = open_s / static_cast<double>(checks) * 1e6;
  state.counters["check_over_open"] = check_s / open_s;
  // The scan's memoised check: its first call per output (what a process's
  // first refresh pays for each payload a cache file holds) and each later
  // one (what every refresh pays).
  PayloadChecks memo;
  double cold_s = 0, warm_s = 0;
  for (std::size_t i = 0; i < payloads.size(); ++i) {
    const OutputView& o = entry.outputs()[i];
    const auto t0 = Clock::now();
    if (!memo.backs(entry, o, payloads[i])) state.SkipWithError("an honest output failed");
    const auto t1 = Clock::now();
    if (!memo.backs(entry, o, payloads[i])) state.SkipWithError("an honest output failed");
    const auto t2 = Clock::now();
    cold_s += std::chrono::duration<double>(t1 - t0).count();
    warm_s += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["memo_first_us"] = cold_s / static_cast<double>(payloads.size()) * 1e6;
  state.counters["memo_later_us"] = warm_s / static_cast<double>(payloads.size()) * 1e6;
  state.counters["memo_later_over_check"] = warm_s / static_cast<double>(payloads.size()) /
                                            (check_s / static_cast<double>(checks));
}
BENCHMARK(BM_CommitmentCheck)->Unit(benchmark::kMillisecond)->Iterations(20);
}  // namespace
