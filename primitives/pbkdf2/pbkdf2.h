// PBKDF2-HMAC-SHA256 (RFC 8018) at the cost of its compressions: the HMAC key
// is hashed into its inner and outer states once, after which every HMAC of
// an iteration is one compression each side. SHA-NI where the processor has
// it, a portable compression otherwise; both give the same bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "primitives/common/bytes.h"

namespace orbanite {

// The derived key of `out.size()` bytes. Needs iterations >= 1 and
// 1 <= out.size() <= (2^32 - 1) x 32 (preconditions).
void pbkdf2_hmac_sha256(ByteView password, ByteView salt, std::uint32_t iterations, std::span<std::uint8_t> out);

// The same into a secret of `length` bytes.
SecretBytes pbkdf2_hmac_sha256(std::string_view password, ByteView salt, std::uint32_t iterations,
                               std::size_t length);

namespace pbkdf2_detail {

enum class Sha256Path { portable, sha_ni };

bool sha256_path_available(Sha256Path path);
Sha256Path fastest_sha256_path();

// pbkdf2_hmac_sha256 on the given path, which must be available.
void pbkdf2_hmac_sha256_on(Sha256Path path, ByteView password, ByteView salt, std::uint32_t iterations,
                           std::span<std::uint8_t> out);

}  // namespace pbkdf2_detail

}  // namespace orbanite
