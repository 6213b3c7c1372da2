// The vault's plaintext: the compact JSON form of WalletKeys, held in
// buffers that wipe themselves.
#pragma once

#include <string_view>

#include "primitives/common/bytes.h"
#include "primitives/common/result.h"
#include "primitives/records/wallet_records.h"

namespace orbanite::vault {

SecretString wallet_keys_plaintext(const WalletKeys& keys);
// The failure text is the JSON reader's own description.
Result<WalletKeys> wallet_keys_from_plaintext(std::string_view plaintext);

}  // namespace orbanite::vault
