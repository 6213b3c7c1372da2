// The public matrix (uniform sampling from SHAKE-128) and the secret noise
// (centred binomial from SHAKE-256), portable code.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "primitives/kyber/poly.h"

namespace orbanite::kyber {

using PolyMatrix = std::array<PolyVec, kK>;

// a[i][j] from SHAKE-128(rho || j || i), or of rho || i || j when transposed.
// Rejection sampling branches on public bytes only.
void generate_matrix(PolyMatrix& a, const std::uint8_t rho[kSymBytes], bool transposed);

// The index bytes absorbed after rho for entry (i, j).
inline void matrix_indices(std::uint8_t out[2], int i, int j, bool transposed) {
  out[0] = static_cast<std::uint8_t>(transposed ? i : j);
  out[1] = static_cast<std::uint8_t>(transposed ? j : i);
}

// Accepts 12-bit candidates below q, three bytes for two; returns how many
// of the wanted coefficients it filled.
int reject_uniform(std::int16_t* out, int wanted, const std::uint8_t* bytes, std::size_t length);

// Noise polynomial from SHAKE-256(seed || nonce), eta = 2.
void sample_noise(Poly& p, const std::uint8_t seed[kSymBytes], std::uint8_t nonce);

}  // namespace orbanite::kyber
