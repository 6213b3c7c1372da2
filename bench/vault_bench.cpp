// Unlocking costs the 100,000 PBKDF2-HMAC-SHA256 iterations the vault format
// fixes: 200,000 SHA-256 compressions at the least. The counters compare an
// unlock with OpenSSL's PBKDF2 and with those raw compressions, each pair
// measured alternately in one loop.
// SHA256_Transform is deprecated but is OpenSSL's bare compression, the
// floor for one block.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "primitives/common/random.h"
#include "primitives/pbkdf2/pbkdf2.h"
#include "wallet/vault/derive_wallet.h"
#include "wallet/vault/seed_phrase.h"
#include "wallet/vault/vault_file.h"
#include "wallet/vault/wallet_keys_text.h"

namespace {

using namespace orbanite;

constexpr const char* kPassword = "correct horse battery staple";

void BM_Pbkdf2Floor(benchmark::State& state) {
  const Bytes salt = random_bytes(vault::kVaultSaltBytes);
  unsigned char key[32];
  for (auto _ : state) {
    const int ok = PKCS5_PBKDF2_HMAC(kPassword, static_cast<int>(std::strlen(kPassword)), salt.data(),
                                     static_cast<int>(salt.size()), vault::kVaultKdfIterations, EVP_sha256(),
                                     sizeof key, key);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(key);
  }
}
BENCHMARK(BM_Pbkdf2Floor)->Unit(benchmark::kMillisecond);

// A real vault, saved once into a data folder of the benchmark's own.
class SavedVault {
 public:
  SavedVault() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orbanite-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    root_ = pattern;
    ::setenv("XDG_DATA_HOME", root_.c_str(), 1);
    auto keys = vault::derive_wallet(kPassword, std::nullopt);
    if (!keys.ok()) std::abort();
    const SecretString plaintext = vault::wallet_keys_plaintext(*keys);
    if (!vault::encrypt_and_save_vault("Banc", kPassword, plaintext.view()).ok()) std::abort();
  }
  ~SavedVault() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

 private:
  std::filesystem::path root_;
};

void BM_OpenVault(benchmark::State& state) {
  SavedVault saved;
  for (auto _ : state) {
    auto keys = vault::open_vault("Banc", kPassword);
    if (!keys.ok()) state.SkipWithError(keys.error().c_str());
    benchmark::DoNotOptimize(keys);
  }
}
BENCHMARK(BM_OpenVault)->Unit(benchmark::kMillisecond);

// An unlock against OpenSSL's PBKDF2 of the same parameters, measured
// alternately in one loop so that both see the same load on a busy machine.
void BM_OpenVaultOverFloor(benchmark::State& state) {
  SavedVault saved;
  const Bytes salt = random_bytes(vault::kVaultSaltBytes);
  unsigned char key[32];
  std::chrono::steady_clock::duration floor{};
  std::chrono::steady_clock::duration unlock{};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const int ok = PKCS5_PBKDF2_HMAC(kPassword, static_cast<int>(std::strlen(kPassword)), salt.data(),
                                     static_cast<int>(salt.size()), vault::kVaultKdfIterations, EVP_sha256(),
                                     sizeof key, key);
    benchmark::DoNotOptimize(ok);
    const auto middle = std::chrono::steady_clock::now();
    auto keys = vault::open_vault("Banc", kPassword);
    if (!keys.ok()) state.SkipWithError(keys.error().c_str());
    benchmark::DoNotOptimize(keys);
    const auto end = std::chrono::steady_clock::now();
    floor += middle - start;
    unlock += end - middle;
  }
  state.counters["unlock_over_floor"] =
      std::chrono::duration<double>(unlock).count() / std::chrono::duration<double>(floor).count();
}
BENCHMARK(BM_OpenVaultOverFloor)->Unit(benchmark::kMillisecond);

// The project's PBKDF2 alone, for the same key.
void BM_Pbkdf2Project(benchmark::State& state) {
  const Bytes salt = random_bytes(vault::kVaultSaltBytes);
  for (auto _ : state) benchmark::DoNotOptimize(vault::vault_key(kPassword, salt));
}
BENCHMARK(BM_Pbkdf2Project)->Unit(benchmark::kMillisecond);

// An unlock against 200,000 dependent raw compressions (each block carries
// the last digest, as PBKDF2's iterations do).
void BM_OpenVaultOverCompressionFloor(benchmark::State& state) {
  SavedVault saved;
  SHA256_CTX context;
  SHA256_Init(&context);
  std::uint8_t block[64] = {1, 2, 3};
  constexpr int kCompressions = 2 * vault::kVaultKdfIterations;
  std::chrono::steady_clock::duration floor{};
  std::chrono::steady_clock::duration unlock{};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kCompressions; ++i) {
      SHA256_Transform(&context, block);
      std::memcpy(block, context.h, sizeof context.h);
    }
    benchmark::DoNotOptimize(context.h[0]);
    const auto middle = std::chrono::steady_clock::now();
    auto keys = vault::open_vault("Banc", kPassword);
    if (!keys.ok()) state.SkipWithError(keys.error().c_str());
    benchmark::DoNotOptimize(keys);
    const auto end = std::chrono::steady_clock::now();
    floor += middle - start;
    unlock += end - middle;
  }
  state.counters["unlock_over_compressions"] =
      std::chrono::duration<double>(unlock).count() / std::chrono::duration<double>(floor).count();
}
BENCHMARK(BM_OpenVaultOverCompressionFloor)->Unit(benchmark::kMillisecond);

// Restoring from a typed phrase: cleaning and checks, 2,049 SHA-512, BIP32
// and the Kyber-768 key pair (no file, no PBKDF2).
void BM_DeriveWallet(benchmark::State& state) {
  const SecretString phrase = vault::new_seed_phrase();
  for (auto _ : state) {
    auto keys = vault::derive_wallet(kPassword, phrase.view());
    if (!keys.ok()) state.SkipWithError(keys.error().c_str());
    benchmark::DoNotOptimize(keys);
  }
}
BENCHMARK(BM_DeriveWallet)->Unit(benchmark::kMillisecond);

}  // namespace
