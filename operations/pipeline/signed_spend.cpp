/*
 * Runs the tail of a spend as a line of steps that stops at the first failure. A failure to get
 * the key carries no index, and later ones carry next_index, which shape may have raised.
 */
#include "operations/pipeline/signed_spend.h"

#include <string>
#include <utility>
#include <vector>

namespace orbanite::ops {

SpendResult sign_and_post(SpendStart& start, const SpendingWallet& wallet, Amount fee, const BuildShape& shape) {
  std::vector<std::string> decoys = fetch_decoys();
  auto key = take_signing_key(start, wallet);
  if (!key) return SpendResult{key.error(), std::nullopt};
  // From here on the key is burned: every outcome moves the held index past it.
  std::uint32_t next_index = key->next_index();

  TransferBuildRequest build;
  build.own_address = wallet.orba_address;
  build.fee = fee;
  if (auto shaped = shape(build, start, *key, next_index); !shaped) return SpendResult{shaped.error(), next_index};
  // Moved out only now, because shape may still read the coins or burn keys through start.
  // Whatever shape put in these four fields is overwritten.
  build.selection = std::move(start.selection);
  build.decoys = std::move(decoys);
  build.kyber_secret_key = std::move(start.kyber_secret_key);
  build.signing_key = std::move(key->keypair);
  auto transaction = run_signed_build(std::move(build));
  if (!transaction) return SpendResult{transaction.error(), next_index};
  if (auto posted = post_and_record(*transaction, wallet, start.cache); !posted)
    return SpendResult{posted.error(), next_index};
  return SpendResult{std::nullopt, next_index};
}

}  // namespace orbanite::ops
