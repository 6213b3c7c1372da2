// The end every spend of the wallet's own coins shares once start_spend has
// chosen its coins: the decoys, the burned one-time key, the one build, the
// post and the bookkeeping.
#pragma once

#include <cstdint>
#include <functional>

#include "operations/pipeline/send_pipeline.h"
#include "operations/pipeline/transfer_build.h"

namespace orbanite::ops {

// What a spend adds to the build once its key is burned: the recipient, the
// amount, the kind, a lead or clear outputs. `start` still holds its coins
// and lock, so further keys may be burned from it (`next_index` is then
// raised past them). A refusal ends the spend, the held index past the key.
using BuildShape =
    std::function<Result<void>(TransferBuildRequest& build, SpendStart& start, const BurnedKey& signer,
                               std::uint32_t& next_index)>;

// The decoys, the signing key burned, the build (the wallet's own address,
// `fee`, the selected coins, the keys, then `shape`), the post and the
// bookkeeping, the spend lock held throughout. Once the key is burned every
// outcome carries the next free index.
SpendResult sign_and_post(SpendStart& start, const SpendingWallet& wallet, Amount fee, const BuildShape& shape);

}  // namespace orbanite::ops
