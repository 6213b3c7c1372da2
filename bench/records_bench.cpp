// Chain records through their JSON forms, at the sizes the chain file holds:
// every output a 1,024-word commitment and a sealed memo in hex (~60 KB),
// every input a ring of 64 key texts, 66 signature texts and a commitment
// (~40 KB).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "primitives/json/reader.h"
#include "primitives/json/record.h"
#include "primitives/json/writer.h"
#include "primitives/records/json_traits.h"
#include "primitives/records/transaction.h"

namespace orbanite {
namespace {

// Two inputs of about 40 KB and two outputs of about 60 KB make some 200 KB per transaction, times
// 200.
constexpr int kTransactions = 200;  // about 40 MB of text
constexpr int kInputsPerTransaction = 2;
constexpr int kOutputsPerTransaction = 2;

// Makes records of realistic size, not valid ones: keys, signatures and commitments are unrelated
// random data. Every method draws from one engine with a fixed seed, so adding or moving a call
// changes all the data made after it.
class Generator {
 public:
  std::string hex(std::size_t digits) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(digits, '0');
    // The low four bits pick one of 16 digits: a draw ending in 0x2b gives 11, the digit b. Each
    // digit uses up a whole draw.
    for (char& c : text) c = kDigits[random_() & 15];
    return text;
  }
  LWECommitment commitment() {
    LWECommitment commitment;
    commitment.t_vector.resize(1024);
    // Words over the full 64-bit range are mostly 19 or 20 decimal digits long, which gives the
    // commitment its size in the text.
    for (auto& word : commitment.t_vector) word = random_();
    return commitment;
  }
  TransactionOutput output() {
    // The memo: amount, random value, blinding vector; sealed, then in hex.
    json::Writer blinding;
    json::write_u64_list(blinding, commitment().t_vector);
    // Only the length of the blinding text is used. The other parts add 57, so a text of 20,000
    // characters gives a memo of 20,057 bytes, and 40,114 digits once in hex.
    const std::size_t memo = 12 + 11 + 1 + 16 + 1 + std::move(blinding).finish().size() + 16;
    return TransactionOutput{.stealth_address = "pq_orba_" + hex(16),
                             .kyber_capsule = hex(2176),
                             .aes_vault = hex(2 * memo),
                             .lattice_commitment = commitment()};
  }
  TransactionInput input() {
    TransactionInput input;
    input.mpc_ring.key_image = hex(128);
    input.mpc_ring.ring_root = hex(128);
    // Each key text is 64 digits, an underscore and 128 digits, 193 characters in all.
    for (int i = 0; i < 64; ++i) input.mpc_ring.ring_decoys.push_back(hex(64) + "_" + hex(128));
    for (int i = 0; i < 66; ++i) input.mpc_ring.real_wots_sig.chains.push_back(hex(128));
    input.mpc_ring.merkle_proof.push_back(hex(128));
    input.commitment = commitment();
    input.source_height = random_() % 1000000;
    return input;
  }
  Transaction transaction() {
    Transaction tx;
    tx.tx_type = Standard{};
    for (int i = 0; i < kInputsPerTransaction; ++i) tx.inputs.push_back(input());
    for (int i = 0; i < kOutputsPerTransaction; ++i) tx.outputs.push_back(output());
    tx.fee = 1000;
    // A complete input is drawn just for its signature, which gives the transaction's own
    // signature the same 66 chains; the rest is dropped.
    tx.wots_signature = input().mpc_ring.real_wots_sig;
    tx.public_key = hex(64) + "_" + hex(128);
    return tx;
  }

 private:
  std::mt19937_64 random_{20261221};
};

const std::vector<Transaction>& transactions() {
  static const std::vector<Transaction> list = [] {
    Generator generator;
    std::vector<Transaction> list;
    for (int i = 0; i < kTransactions; ++i) list.push_back(generator.transaction());
    return list;
  }();
  return list;
}

// The block list as the chain file holds it: entries with a transaction each.
const std::string& block_list_text() {
  static const std::string text = [] {
    json::Writer out;
    out.begin_array();
    std::uint64_t height = 0;
    for (const Transaction& tx : transactions()) {
      out.begin_object();
      // Incremented before it is written, so heights run from 1 to the number of transactions.
      json::write_u64_field(out, "height", ++height);
      out.key("is_l2");
      out.boolean(false);
      json::write_u64_field(out, "micro_index", 0);
      out.key("transaction");
      tx.to_json(out);
      out.end_object();
    }
    out.end_array();
    return std::move(out).finish();
  }();
  return text;
}

// The transactions alone, as one array.
const std::string& transaction_list_text() {
  static const std::string text = json::encode(transactions());
  return text;
}

void BM_TransactionsToText(benchmark::State& state) {
  // Adds up the real text lengths over all iterations, so the total is not multiplied by the
  // iteration count at the end, unlike in the other benchmarks here.
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const Transaction& tx : transactions()) {
      std::string text = tx.to_json();
      bytes += text.size();
      benchmark::DoNotOptimize(text.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_TextToTransactions(benchmark::State& state) {
  const std::string& text = transaction_list_text();
  for (auto _ : state) {
    auto list = json::decode<std::vector<Transaction>>(text);
    // An empty result is tested first, so its size is never read. The count check keeps a partial
    // read from passing as a fast one.
    if (!list || list->size() != transactions().size()) state.SkipWithError("transactions did not read back");
    benchmark::DoNotOptimize(list);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// The scans' path: the block list into generic values, then each entry's
// transaction into a record.
void BM_BlockListToTransactions(benchmark::State& state) {
  const std::string& text = block_list_text();
  for (auto _ : state) {
    auto entries = json::read_json_array(text);
    if (!entries) {
      state.SkipWithError("block list did not read");
      break;
    }
    std::size_t read = 0;
    for (const json::Value& entry : *entries) {
      const json::Value* member = entry.find("transaction");
      // Entries without a transaction, or with one that fails to convert, are not counted, so
      // either shows up in the comparison after the loop.
      if (member == nullptr) continue;
      auto tx = Transaction::from_json_value(*member);
      if (tx) ++read;
      benchmark::DoNotOptimize(tx);
    }
    if (read != transactions().size()) state.SkipWithError("transactions did not read back");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// Only the record step of the path above, from values parsed once.
void BM_ValuesToTransactions(benchmark::State& state) {
  const std::string& text = block_list_text();
  auto entries = json::read_json_array(text);
  if (!entries) {
    state.SkipWithError("block list did not read");
    return;
  }
  for (auto _ : state) {
    for (const json::Value& entry : *entries) {
      // The lookup is dereferenced without a test, which relies on block_list_text writing a
      // transaction into every entry.
      auto tx = Transaction::from_json_value(*entry.find("transaction"));
      benchmark::DoNotOptimize(tx);
    }
  }
  // Counts the full text although it is parsed before the loop, so this rate can be set directly
  // against that of the complete path.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// A fixed count, since every iteration passes over the whole set of some 40 MB.
BENCHMARK(BM_TransactionsToText)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_TextToTransactions)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_BlockListToTransactions)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ValuesToTransactions)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace orbanite
