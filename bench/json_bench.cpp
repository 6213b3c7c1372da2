// The JSON engine on a synthetic local chain file of realistic shape: block
// entries whose transactions carry inputs of ~40 KB (a ring of 64 key texts,
// 66 signature texts, a 1,024-word commitment) and outputs of ~60 KB (a
// capsule, a hex memo, a 1,024-word commitment). The same text is parsed and
// written by nlohmann::json in the same run as the yardstick.
//
// Counters: MB/s through SetBytesProcessed; value_bytes_per_text_byte is the
// heap held by the parsed document (malloc statistics, before and after)
// against the text's size.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <memory>
#include <chrono>
#include <nlohmann/json.hpp>
#include <simdjson.h>
#include <string>
#include <vector>

#include "primitives/json/json.h"
#include "primitives/records/json_traits.h"
#include "primitives/records/transaction.h"

namespace {

using orbanite::json::Value;

constexpr std::size_t kTargetBytes = 200u * 1024 * 1024;

struct SplitMix {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
};

std::string random_hex(SplitMix& random, std::size_t digits) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(digits, '0');
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    if (i % 16 == 0) bits = random.next();
    text[i] = kDigits[bits & 0xF];
    bits >>= 4;
  }
  return text;
}

Value word_list(SplitMix& random, std::size_t count) {
  Value words = Value::array();
  for (std::size_t i = 0; i < count; ++i) words.push_back(random.next());
  return words;
}

Value commitment(SplitMix& random) {
  Value value = Value::object();
  value.set("t_vector", word_list(random, 1024));
  return value;
}

Value text_list(SplitMix& random, std::size_t count, std::size_t digits, bool key_text) {
  Value list = Value::array();
  for (std::size_t i = 0; i < count; ++i) {
    list.push_back(key_text ? random_hex(random, 64) + "_" + random_hex(random, 128) : random_hex(random, digits));
  }
  return list;
}

Value input(SplitMix& random) {
  Value signature = Value::object();
  signature.set("chains", text_list(random, 66, 128, false));
  Value ring = Value::object();
  ring.set("key_image", random_hex(random, 128));
  ring.set("ring_root", random_hex(random, 128));
  ring.set("ring_decoys", text_list(random, 64, 0, true));
  ring.set("real_wots_sig", std::move(signature));
  ring.set("merkle_proof", text_list(random, 1, 128, false));
  Value value = Value::object();
  value.set("mpc_ring", std::move(ring));
  value.set("commitment", commitment(random));
  value.set("source_height", random.next() % 1'000'000);
  return value;
}

Value output(SplitMix& random) {
  // The sealed memo holds the blinding vector as JSON: about 21 KB, so 43 KB of hex.
  Value value = Value::object();
  value.set("stealth_address", "pq_orba_" + random_hex(random, 16));
  value.set("kyber_capsule", random_hex(random, 2176));
  value.set("aes_vault", random_hex(random, 43'000));
  value.set("lattice_commitment", commitment(random));
  return value;
}

Value block(SplitMix& random, std::uint64_t height) {
  Value inputs = Value::array();
  Value outputs = Value::array();
  for (int i = 0; i < 2; ++i) inputs.push_back(input(random));
  for (int i = 0; i < 2; ++i) outputs.push_back(output(random));
  Value lock = Value::object();
  lock.set("hash", random_hex(random, 64));
  lock.set("timeout_block", height + 100);
  Value kind = Value::object();
  kind.set("HTLCLock", std::move(lock));
  Value transaction = Value::object();
  transaction.set("tx_type", height % 2 ? Value("Standard") : std::move(kind));
  transaction.set("inputs", std::move(inputs));
  transaction.set("outputs", std::move(outputs));
  transaction.set("fee", 1000 + height);
  transaction.set("wots_signature", Value());
  transaction.set("public_key", random_hex(random, 64) + "_" + random_hex(random, 128));
  Value entry = Value::object();
  entry.set("height", height);
  entry.set("timestamp", 1'700'000'000 + height * 60);
  entry.set("is_l2", false);
  entry.set("micro_index", 0);
  entry.set("transaction", std::move(transaction));
  return entry;
}

const std::string& chain_text() {
  static const std::string text = [] {
    SplitMix random{42};
    orbanite::json::Writer out;
    out.begin_array();
    for (std::uint64_t height = 1; out.size() < kTargetBytes; ++height) {
      orbanite::json::write_value(out, block(random, height));
    }
    out.end_array();
    return std::move(out).finish();
  }();
  return text;
}

std::size_t heap_in_use() {
  struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

void BM_TextToValue(benchmark::State& state) {
  const std::string& text = chain_text();
  double ratio = 0;
  for (auto _ : state) {
    std::size_t before = heap_in_use();
    auto value = orbanite::json::parse(text);
    std::size_t after = heap_in_use();
    if (!value.ok()) state.SkipWithError(value.error().c_str());
    ratio = static_cast<double>(after - before) / static_cast<double>(text.size());
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["text_MB"] = static_cast<double>(text.size()) / 1e6;
  state.counters["value_bytes_per_text_byte"] = ratio;
}
BENCHMARK(BM_TextToValue)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ValueToSortedText(benchmark::State& state) {
  const std::string& text = chain_text();
  auto value = orbanite::json::parse(text);
  std::string buffer;
  std::size_t written = 0;
  for (auto _ : state) {
    orbanite::json::Writer out(std::move(buffer));
    orbanite::json::write_value(out, *value);
    buffer = std::move(out).finish();
    written = buffer.size();
    benchmark::DoNotOptimize(buffer.data());
    buffer.clear();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * written));
}
BENCHMARK(BM_ValueToSortedText)->Unit(benchmark::kMillisecond)->Iterations(5);

// Into a writer that starts empty, as every record writer does. Each
// iteration also copies the text into fresh memory, the floor of any writer
// whose text lands in new pages: time_over_fresh_copy is the writer's time
// per byte over the copy's.
void BM_ValueToSortedTextFreshBuffer(benchmark::State& state) {
  const std::string& text = chain_text();
  auto value = orbanite::json::parse(text);
  std::size_t written = 0;
  std::chrono::steady_clock::duration writing{};
  std::chrono::steady_clock::duration copying{};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    {
      orbanite::json::Writer out;
      orbanite::json::write_value(out, *value);
      std::string written_text = std::move(out).finish();
      written = written_text.size();
      benchmark::DoNotOptimize(written_text.data());
    }
    const auto middle = std::chrono::steady_clock::now();
    {
      std::string copy(text);
      benchmark::DoNotOptimize(copy.data());
    }
    const auto end = std::chrono::steady_clock::now();
    writing += middle - start;
    copying += end - middle;
  }
  const double bytes = static_cast<double>(state.iterations()) * static_cast<double>(written);
  const double copied = static_cast<double>(state.iterations()) * static_cast<double>(text.size());
  const double writing_s = std::chrono::duration<double>(writing).count();
  const double copying_s = std::chrono::duration<double>(copying).count();
  state.counters["writer_GB_per_s"] = bytes / 1e9 / writing_s;
  state.counters["fresh_copy_GB_per_s"] = copied / 1e9 / copying_s;
  state.counters["time_over_fresh_copy"] = (writing_s / bytes) / (copying_s / copied);
}
BENCHMARK(BM_ValueToSortedTextFreshBuffer)->Unit(benchmark::kMillisecond)->Iterations(5);

// Each block entry (about 200 KB) into a writer of its own that starts
// empty: the fresh writer's growth where the allocator reuses its memory, so
// the system's page faults, which bound the whole-chain figure above, stay
// out of it.
void BM_EntriesToTextFreshBuffers(benchmark::State& state) {
  const std::string& text = chain_text();
  auto value = orbanite::json::parse(text);
  std::size_t written = 0;
  for (auto _ : state) {
    written = 0;
    for (const Value& entry : value->elements()) {
      orbanite::json::Writer out;
      orbanite::json::write_value(out, entry);
      std::string entry_text = std::move(out).finish();
      written += entry_text.size();
      benchmark::DoNotOptimize(entry_text.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * written));
}
BENCHMARK(BM_EntriesToTextFreshBuffers)->Unit(benchmark::kMillisecond)->Iterations(5);

// simdjson's DOM parse of the same text, alternating with ours in one loop:
// its parser reused, as it is meant to be, or (fresh_parser) a parser made
// for each text, which like ours takes fresh memory for every document. The
// counter is our speed over simdjson's.
void text_to_value_over_simdjson(benchmark::State& state, bool fresh_parser) {
  const std::string& text = chain_text();
  const simdjson::padded_string padded(text);
  simdjson::dom::parser reused_parser;
  std::chrono::steady_clock::duration ours{};
  std::chrono::steady_clock::duration theirs{};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    {
      auto value = orbanite::json::parse(text);
      if (!value.ok()) state.SkipWithError(value.error().c_str());
      benchmark::DoNotOptimize(value);
    }
    const auto middle = std::chrono::steady_clock::now();
    {
      simdjson::dom::parser own_parser;
      simdjson::dom::parser& parser = fresh_parser ? own_parser : reused_parser;
      simdjson::dom::element document;
      if (parser.parse(padded).get(document) != simdjson::SUCCESS) state.SkipWithError("simdjson failed");
      benchmark::DoNotOptimize(document);
    }
    const auto end = std::chrono::steady_clock::now();
    ours += middle - start;
    theirs += end - middle;
  }
  state.counters["speed_over_simdjson"] =
      std::chrono::duration<double>(theirs).count() / std::chrono::duration<double>(ours).count();
  state.counters["ours_MB_per_s"] =
      static_cast<double>(state.iterations() * text.size()) / 1e6 / std::chrono::duration<double>(ours).count();
  state.counters["simdjson_MB_per_s"] =
      static_cast<double>(state.iterations() * text.size()) / 1e6 / std::chrono::duration<double>(theirs).count();
}

void BM_TextToValueOverSimdjson(benchmark::State& state) { text_to_value_over_simdjson(state, false); }
BENCHMARK(BM_TextToValueOverSimdjson)->Unit(benchmark::kMillisecond)->Iterations(5);
void BM_TextToValueOverSimdjsonFreshParser(benchmark::State& state) { text_to_value_over_simdjson(state, true); }
BENCHMARK(BM_TextToValueOverSimdjsonFreshParser)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_NlohmannTextToValue(benchmark::State& state) {
  const std::string& text = chain_text();
  double ratio = 0;
  for (auto _ : state) {
    std::size_t before = heap_in_use();
    nlohmann::json value = nlohmann::json::parse(text);
    std::size_t after = heap_in_use();
    ratio = static_cast<double>(after - before) / static_cast<double>(text.size());
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["value_bytes_per_text_byte"] = ratio;
}
BENCHMARK(BM_NlohmannTextToValue)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_NlohmannValueToText(benchmark::State& state) {
  const std::string& text = chain_text();
  nlohmann::json value = nlohmann::json::parse(text);
  std::size_t written = 0;
  for (auto _ : state) {
    std::string out = value.dump();
    written = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * written));
}
BENCHMARK(BM_NlohmannValueToText)->Unit(benchmark::kMillisecond)->Iterations(2);

// The scans' path: each block entry's transaction member read into a record.
void BM_ValueToTransactions(benchmark::State& state) {
  const std::string& text = chain_text();
  auto blocks = orbanite::json::read_json_array(text);
  std::size_t read = 0;
  for (auto _ : state) {
    read = 0;
    for (const Value& entry : *blocks) {
      auto transaction = orbanite::Transaction::from_json_value(*entry.find("transaction"));
      if (!transaction.ok()) state.SkipWithError(transaction.error().c_str());
      read += transaction.ok() ? 1 : 0;
      benchmark::DoNotOptimize(transaction);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["transactions"] = static_cast<double>(read);
}
BENCHMARK(BM_ValueToTransactions)->Unit(benchmark::kMillisecond)->Iterations(3);

// Straight from text into records, without a generic value between.
void BM_TextToTransactions(benchmark::State& state) {
  const std::string& text = chain_text();
  for (auto _ : state) {
    orbanite::json::TextReader reader(text);
    orbanite::json::TextReader::ArrayCursor blocks;
    if (reader.peek() != orbanite::json::Token::Array || !reader.begin_array(blocks)) {
      state.SkipWithError("not an array");
      break;
    }
    while (reader.next_element(blocks)) {
      orbanite::json::TextReader::ObjectCursor entry;
      if (reader.peek() != orbanite::json::Token::Object || !reader.begin_object(entry)) break;
      std::string_view name;
      while (reader.next_member(entry, name)) {
        if (name == "transaction") {
          orbanite::Transaction transaction;
          if (!orbanite::json::read(reader, transaction)) break;
          benchmark::DoNotOptimize(transaction);
        } else if (!reader.skip_value()) {
          break;
        }
      }
    }
    if (reader.failed()) state.SkipWithError(reader.error().c_str());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TextToTransactions)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TransactionsToText(benchmark::State& state) {
  const std::string& text = chain_text();
  auto blocks = orbanite::json::read_json_array(text);
  std::vector<orbanite::Transaction> transactions;
  for (const Value& entry : *blocks) {
    transactions.push_back(*orbanite::Transaction::from_json_value(*entry.find("transaction")));
  }
  std::size_t written = 0;
  for (auto _ : state) {
    written = 0;
    for (const auto& transaction : transactions) {
      std::string out = transaction.to_json();
      written += out.size();
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * written));
}
BENCHMARK(BM_TransactionsToText)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

namespace {

// The same parse with freed memory kept by the allocator instead of handed
// back to the system, so that pages are not faulted in anew each time: the
// figure of a long-running process whose heap is already grown. Runs last,
// since the allocator settings stay for the rest of the process.
void BM_TextToValueWarmHeap(benchmark::State& state) {
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  const std::string& text = chain_text();
  { auto warm = orbanite::json::parse(text); }
  for (auto _ : state) {
    auto value = orbanite::json::parse(text);
    if (!value.ok()) state.SkipWithError(value.error().c_str());
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TextToValueWarmHeap)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_NlohmannTextToValueWarmHeap(benchmark::State& state) {
  const std::string& text = chain_text();
  { nlohmann::json warm = nlohmann::json::parse(text); }
  for (auto _ : state) {
    nlohmann::json value = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_NlohmannTextToValueWarmHeap)->Unit(benchmark::kMillisecond)->Iterations(2);

// The simdjson comparison again with the heap kept grown, so that neither
// side pays the system for fresh pages.
void BM_TextToValueOverSimdjsonWarmHeap(benchmark::State& state) {
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  { auto warm = orbanite::json::parse(chain_text()); }
  text_to_value_over_simdjson(state, false);
}
BENCHMARK(BM_TextToValueOverSimdjsonWarmHeap)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
