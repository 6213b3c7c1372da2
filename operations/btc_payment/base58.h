// Base58Check, the text form of legacy Bitcoin addresses: version byte and
// payload, then the first four bytes of the double SHA-256 of both.
#pragma once

#include <optional>
#include <string_view>

#include "primitives/common/bytes.h"

namespace orbanite::bitcoin {

// The checked bytes (version byte first, checksum removed); nullopt for a
// character outside the alphabet, a wrong checksum, fewer than five bytes,
// or a text longer than any address.
std::optional<Bytes> base58check_decode(std::string_view text);

}  // namespace orbanite::bitcoin
