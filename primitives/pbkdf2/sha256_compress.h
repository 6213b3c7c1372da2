// SHA-256 compressions on words, for PBKDF2's fixed-form blocks. Internal to
// the PBKDF2 module and its tests; everyone else uses primitives/common/hash.h.
#pragma once

#include <cstdint>

namespace orbanite::pbkdf2_detail {

inline constexpr std::uint32_t kSha256Initial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                    0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// state <- compression of the block given as 16 big-endian words.
void sha256_compress_portable(std::uint32_t state[8], const std::uint32_t block[16]);

// Whether this processor has the SHA extensions (and SSE4.1).
bool sha_ni_available();
// The same compression with SHA-NI; only when sha_ni_available().
void sha256_compress_sha_ni(std::uint32_t state[8], const std::uint32_t block[16]);

// The iterations 2 .. n of one output block: u is U1 on entry; for each of
// `count` iterations u <- HMAC(u) from the precomputed inner and outer
// states, and t ^= u. One compression per hash, two per iteration.
void iterate_portable(const std::uint32_t inner[8], const std::uint32_t outer[8], std::uint32_t u[8],
                      std::uint32_t t[8], std::uint32_t count);
void iterate_sha_ni(const std::uint32_t inner[8], const std::uint32_t outer[8], std::uint32_t u[8],
                    std::uint32_t t[8], std::uint32_t count);

}  // namespace orbanite::pbkdf2_detail
