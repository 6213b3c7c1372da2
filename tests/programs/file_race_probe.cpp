// Writes the wallet's shared files many times over, for the tests that run
// two of it at once on one data folder ($XDG_DATA_HOME):
//   burn WALLET ROUNDS         burns ROUNDS keys of WALLET, one spend each,
//                              and prints each key's index on a line
//   secrets PATH ROUNDS TAG    saves ROUNDS swap secrets to PATH, the hash
//                              and the secret of round r both "TAG-r"
//   requests WALLET ROUNDS TAG records ROUNDS signed name requests of
//                              WALLET, round r signed by key "key-r" and
//                              naming "TAG-r"; prints "TAG-r" for each one
//                              it recorded, the name of the one it found
//                              recorded for that key otherwise
// The keys are those of a fixed seed of 64 bytes 0x5a. Exits 0 when every
// write succeeded.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "primitives/common/bytes.h"
#include "primitives/common/crypto_library.h"
#include "wallet/files/ons_request_file.h"
#include "wallet/files/swap_secrets_file.h"
#include "wallet/files/wallet_cache_file.h"
#include "wallet/keys/one_time_key_cursor.h"

namespace {

int burn(const std::string& wallet, int rounds) {
  const orbanite::SecretBytes seed(orbanite::Bytes(64, 0x5a));
  orbanite::OneTimeKeyCursor cursor(wallet);
  for (int round = 0; round < rounds; ++round) {
    // As a spend does: its own view of the cache, then the key.
    orbanite::WalletCache cache = orbanite::load_wallet_cache(wallet);
    auto lock = cursor.lock_for_spend();
    auto key = lock.burn_next_key(seed, 0, cache);
    if (!key) {
      std::fprintf(stderr, "%s\n", key.error().c_str());
      return 1;
    }
    std::printf("%u\n", key->index);
    std::fflush(stdout);
  }
  return 0;
}

int save_secrets(const std::string& path, int rounds, const std::string& tag) {
  for (int round = 0; round < rounds; ++round) {
    const std::string name = tag + "-" + std::to_string(round);
    orbanite::SwapSecrets secrets;
    secrets.emplace(name, orbanite::SecretString(name));
    if (auto saved = orbanite::save_swap_secrets(path, secrets); !saved) {
      std::fprintf(stderr, "%s\n", saved.error().c_str());
      return 1;
    }
  }
  return 0;
}

int record_requests(const std::string& wallet, int rounds, const std::string& tag) {
  for (int round = 0; round < rounds; ++round) {
    orbanite::OnsRequest request;
    request.sender_pubkey = "key-" + std::to_string(round);
    request.domain_name = tag + "-" + std::to_string(round);
    auto recorded = orbanite::record_signed_ons_request(wallet, request);
    if (!recorded) {
      std::fprintf(stderr, "%s\n", recorded.error().c_str());
      return 1;
    }
    std::printf("%s\n", (*recorded ? (*recorded)->domain_name : request.domain_name).c_str());
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (!orbanite::init_crypto_library()) return 2;
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "burn" && argc == 4) return burn(argv[2], std::atoi(argv[3]));
  if (mode == "secrets" && argc == 5) return save_secrets(argv[2], std::atoi(argv[3]), argv[4]);
  if (mode == "requests" && argc == 5) return record_requests(argv[2], std::atoi(argv[3]), argv[4]);
  std::fprintf(stderr, "usage: burn WALLET ROUNDS | secrets PATH ROUNDS TAG | requests WALLET ROUNDS TAG\n");
  return 2;
}
