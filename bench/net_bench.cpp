// Costs of the node transport that grow with the request or the answer:
// sealing a body in the onion layer, and turning a large answer into text.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <string>

#include "primitives/common/encoding.h"
#include "primitives/kyber/kem.h"
#include "wallet/net/body_text.h"
#include "wallet/net/console_line.h"
#include "wallet/net/onion.h"

namespace orbanite {
namespace {

void BM_WrapOnionLayer(benchmark::State& state) {
  const auto relay = kyber::keypair(kyber::thread_random_generator());
  const std::string key_hex = hex_encode(relay->public_key);
  const std::string body(static_cast<std::size_t>(state.range(0)), 'x');
  for (auto _ : state) {
    auto layer = wrap_onion_layer("http://127.0.0.1:8100/send_tx", body, key_hex);
    benchmark::DoNotOptimize(layer);
    benchmark::DoNotOptimize(layer->to_json());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_WrapOnionLayer)->Arg(256)->Arg(16 << 10)->Arg(1 << 20);

// A large /sync_blocks answer: valid UTF-8 is checked and kept as it is.
void BM_DecodeUtf8Answer(benchmark::State& state) {
  std::string answer;
  while (answer.size() < (16u << 20)) answer += R"({"height":12,"stealth_address":"pq_orba_00aa","memo":"déjà"},)";
  for (auto _ : state) {
    std::string copy = answer;
    benchmark::DoNotOptimize(decode_body_text(std::move(copy), "application/json"));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(answer.size()));
}
BENCHMARK(BM_DecodeUtf8Answer)->Unit(benchmark::kMillisecond);

// A large answer declared in another charset, converted piecewise into the
// text. The counter is the process's peak resident size after the run.
void BM_DecodeLatin1Answer(benchmark::State& state) {
  std::string answer;
  while (answer.size() < (std::size_t{64} << 20)) answer += "{\"memo\":\"d\xE9j\xE0 vu\"},";
  for (auto _ : state) {
    std::string copy = answer;
    benchmark::DoNotOptimize(decode_body_text(std::move(copy), "application/json; charset=ISO-8859-1"));
  }
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(answer.size()));
}
BENCHMARK(BM_DecodeLatin1Answer)->Unit(benchmark::kMillisecond);

void BM_ConsoleExcerptOfLargeBody(benchmark::State& state) {
  const std::string body(8u << 20, 'e');
  for (auto _ : state) benchmark::DoNotOptimize(console_excerpt(body));
}
BENCHMARK(BM_ConsoleExcerptOfLargeBody);

}  // namespace
}  // namespace orbanite
