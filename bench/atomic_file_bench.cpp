// Cost of the crash-safe write (temporary file, fsync, rename, folder fsync)
// against a plain overwrite, at the sizes the wallet writes: a WOTS index, a
// small swap list, a scan cache.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "wallet/files/atomic_file.h"

namespace {

namespace fs = std::filesystem;

// Kept alive past the static destructors so the clean-up at exit can use it.
const fs::path& bench_folder() {
  static const fs::path* const folder = [] {
    std::string pattern = (fs::temp_directory_path() / "orbanite-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    auto* path = new fs::path(pattern);
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(bench_folder(), ignored);
    });
    return path;
  }();
  return *folder;
}

void BM_AtomicWrite(benchmark::State& state) {
  const std::string content(static_cast<std::size_t>(state.range(0)), 'a');
  const fs::path target = bench_folder() / "atomic.cache";
  for (auto _ : state) {
    if (!orbanite::write_file_atomically(target, std::string_view(content))) state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_AtomicWrite)->Arg(10)->Arg(16 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PlainOverwrite(benchmark::State& state) {
  const std::string content(static_cast<std::size_t>(state.range(0)), 'a');
  const fs::path target = bench_folder() / "plain.cache";
  for (auto _ : state) {
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out << content;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_PlainOverwrite)->Arg(10)->Arg(16 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
