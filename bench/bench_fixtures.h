// Set-up the benchmarks share: a data folder of their own for the run, and
// coins sealed to a key for the builds.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "operations/pipeline/spend_recipes.h"
#include "operations/pipeline/spendable_output.h"
#include "primitives/common/random.h"
#include "primitives/lattice/lattice.h"
#include "wallet/files/active_wallet.h"

namespace orbanite::bench_fixtures {

// XDG_DATA_HOME points into a fresh temporary folder named after `name`,
// holding an empty wallet folder; "Principal" is the current wallet; the
// folder is removed at exit. Gives the folder's root. Once per program.
inline std::filesystem::path make_bench_data_folder(std::string_view name) {
  static std::filesystem::path root;
  std::string pattern =
      (std::filesystem::temp_directory_path() / ("orbanite-" + std::string(name) + "-bench-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  root = pattern;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  });
  ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  std::filesystem::create_directories(root / "data" / "orbanite_wallet");
  (void)set_active_wallet("Principal");
  return root;
}

// A value output of `amount` sealed to `public_key` under a random blinding,
// as a spendable coin beside that blinding.
inline std::pair<ops::SpendableOutput, lattice::LweVector> sealed_coin(Amount amount, ByteView public_key) {
  lattice::LweVector blinding(lattice::kLweDimension);
  for (std::uint64_t& word : blinding) word = random_u64();
  auto sealed = ops::seal_value_output(amount, blinding, public_key, "pq_orba_");
  if (!sealed) std::abort();
  return {ops::SpendableOutput{sealed->kyber_capsule, sealed->lattice_commitment.t_vector, amount, 0},
          std::move(blinding)};
}

}  // namespace orbanite::bench_fixtures
