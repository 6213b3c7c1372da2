// HASH160 = RIPEMD-160 of SHA-256: the key hash inside P2WPKH addresses.
#pragma once

#include <array>
#include <cstdint>

#include "primitives/common/bytes.h"

namespace orbanite::bitcoin {

using Hash160 = std::array<std::uint8_t, 20>;

Hash160 hash160(ByteView data);

}  // namespace orbanite::bitcoin
