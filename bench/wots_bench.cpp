// WOTS key generation and signing, the 64-member ring signature and the
// signing digest of a ten-output transfer, beside the raw SHA-512 compression
// they are made of, so the ratios can be read off one run.
// SHA512_Transform is deprecated but is OpenSSL's bare compression, the
// fairest baseline for one block.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <benchmark/benchmark.h>
#include <openssl/sha.h>

#include <chrono>
#include <vector>

#include "primitives/common/hash.h"
#include "primitives/ring/ring.h"
#include "primitives/signing/signing.h"
#include "primitives/wots/chain_paths.h"
#include "primitives/wots/sha512_core.h"
#include "primitives/wots/wots.h"

namespace orbanite {
namespace {

void BM_Sha512Compress(benchmark::State& state) {
  wots_detail::Sha512State digest = wots_detail::kSha512Initial;
  std::uint64_t block[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  for (auto _ : state) {
    wots_detail::sha512_compress(digest, block);
    block[0] = digest[0];  // each compression depends on the previous, as in a chain
  }
  benchmark::DoNotOptimize(digest);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Sha512Compress);

void BM_OpenSslSha512Transform(benchmark::State& state) {
  SHA512_CTX context;
  SHA512_Init(&context);
  std::uint8_t block[128] = {1, 2, 3};
  for (auto _ : state) {
    SHA512_Transform(&context, block);
    block[0] = static_cast<std::uint8_t>(context.h[0]);
  }
  benchmark::DoNotOptimize(context.h[0]);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OpenSslSha512Transform);

// The per-thread OpenSSL one-shot of the same 99-byte message, for comparison.
void BM_OpenSslSha512Of99Bytes(benchmark::State& state) {
  Bytes message(99, 7);
  for (auto _ : state) {
    const Sha512Digest d = sha512(message);
    message[0] = d[0];
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OpenSslSha512Of99Bytes);

void BM_WotsChainStep(benchmark::State& state) {
  Sha512Digest value{};
  const WotsPepper pepper{};
  for (auto _ : state) value = wots_chain_step(value, pepper, 3, 9);
  benchmark::DoNotOptimize(value);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WotsChainStep);

void BM_WotsKeygenFromSeed(benchmark::State& state) {
  const Bytes seed(32, 0x11);
  std::uint32_t index = 0;
  for (auto _ : state) benchmark::DoNotOptimize(wots_keygen_from_seed(seed, index++));
}
BENCHMARK(BM_WotsKeygenFromSeed)->Unit(benchmark::kMillisecond);

void BM_WotsKeygenRandom(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(wots_keygen_random());
}
BENCHMARK(BM_WotsKeygenRandom)->Unit(benchmark::kMillisecond);

// Key generation on each chain path (0 one lane, 1 four AVX2 lanes, 2 eight
// AVX-512 lanes).
void BM_WotsKeygenOnPath(benchmark::State& state) {
  const auto path = static_cast<wots_detail::ChainLanes>(state.range(0));
  if (!wots_detail::chain_lanes_available(path)) {
    state.SkipWithError("path unavailable on this processor");
    return;
  }
  const Bytes seed(32, 0x11);
  std::uint32_t index = 0;
  for (auto _ : state) benchmark::DoNotOptimize(wots_detail::keygen_from_seed_on(path, seed, index++));
}
BENCHMARK(BM_WotsKeygenOnPath)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Key generation against its floor, the 66 x 256 chain compressions done one
// by one with OpenSSL's bare compression, measured alternately in one loop so
// both see the same machine load. The counter is key generation over floor.
void BM_WotsKeygenOverCompressionFloor(benchmark::State& state) {
  const Bytes seed(32, 0x11);
  std::uint32_t index = 0;
  SHA512_CTX context;
  SHA512_Init(&context);
  std::uint8_t block[128] = {1, 2, 3};
  std::chrono::steady_clock::duration floor{};
  std::chrono::steady_clock::duration keygen{};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < kWotsChainCount * kWotsSteps; ++i) {
      SHA512_Transform(&context, block);
      block[0] = static_cast<std::uint8_t>(context.h[0]);  // a chain: each depends on the last
    }
    benchmark::DoNotOptimize(context.h[0]);
    const auto middle = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(wots_keygen_from_seed(seed, index++));
    const auto end = std::chrono::steady_clock::now();
    floor += middle - start;
    keygen += end - middle;
  }
  state.counters["keygen_over_floor"] =
      std::chrono::duration<double>(keygen).count() / std::chrono::duration<double>(floor).count();
}
BENCHMARK(BM_WotsKeygenOverCompressionFloor)->Unit(benchmark::kMillisecond);

// 64 key generations, as for an index search or a ring fill, on 1, 8 and all cores.
void BM_WotsKeygenBatch64(benchmark::State& state) {
  const Bytes seed(32, 0x22);
  const auto threads = static_cast<unsigned>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(wots_keygen_from_seed_batch(seed, 0, 64, threads));
  state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_WotsKeygenBatch64)->Arg(1)->Arg(8)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WotsRandomBatch63(benchmark::State& state) {
  const auto threads = static_cast<unsigned>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(wots_keygen_random_batch(63, threads));
}
BENCHMARK(BM_WotsRandomBatch63)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// All-0xFF digest: 64 × 255 + 64 steps, the most any digest asks.
void BM_WotsSignWorstCase(benchmark::State& state) {
  const WotsKeypair pair = wots_keygen_random();
  Sha512Digest digest;
  digest.fill(0xff);
  for (auto _ : state) benchmark::DoNotOptimize(wots_sign(pair.secret_chains, pair.pepper, digest));
}
BENCHMARK(BM_WotsSignWorstCase)->Unit(benchmark::kMillisecond);

void BM_RingSignature64(benchmark::State& state) {
  const WotsKeypair signer = wots_keygen_random();
  std::vector<std::string> decoys;
  for (const WotsKeypair& pair : wots_keygen_random_batch(63)) decoys.push_back(pair.public_key);
  const Bytes secret_key(2400, 0x44);
  const std::string capsule(2176, 'a');
  Sha512Digest digest;
  digest.fill(0x5a);
  for (auto _ : state) {
    benchmark::DoNotOptimize(sign_input_ring(signer, digest, decoys, 31, capsule, secret_key));
  }
}
BENCHMARK(BM_RingSignature64)->Unit(benchmark::kMillisecond);

Transaction ten_output_transfer() {
  Transaction tx;
  tx.tx_type = Standard{};
  for (int i = 0; i < 10; ++i) {
    TransactionOutput out;
    out.stealth_address = "pq_orba_0011223344556677";
    out.kyber_capsule = std::string(2176, 'c');
    out.aes_vault = std::string(2 * 9000, 'e');
    out.lattice_commitment.t_vector.resize(1024);
    for (std::size_t j = 0; j < 1024; ++j) out.lattice_commitment.t_vector[j] = j * 0x9e3779b97f4a7c15ull;
    tx.outputs.push_back(std::move(out));
  }
  tx.fee = 1000;
  return tx;
}

void BM_TransactionSigningHash10Outputs(benchmark::State& state) {
  const Transaction tx = ten_output_transfer();
  const std::size_t text_size = transaction_signing_text(tx).size();
  for (auto _ : state) benchmark::DoNotOptimize(transaction_signing_hash(tx));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text_size));
}
BENCHMARK(BM_TransactionSigningHash10Outputs)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orbanite
