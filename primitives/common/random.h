// Cryptographically secure random bytes (OpenSSL's per-thread DRBG).
#pragma once

#include <cstdint>
#include <span>

#include "primitives/common/bytes.h"

namespace orbanite {

void random_fill(std::span<std::uint8_t> out);
Bytes random_bytes(std::size_t count);
SecretBytes random_secret(std::size_t count);
std::uint64_t random_u64();

}  // namespace orbanite
