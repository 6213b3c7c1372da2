// The public matrix (uniform sampling from SHAKE-128) and the secret noise
// (centred binomial from SHAKE-256).
#pragma once

#include <array>
#include <cstdint>

#include "primitives/kyber/backend.h"
#include "primitives/kyber/poly.h"

namespace orbanite::kyber {

using PolyMatrix = std::array<PolyVec, kK>;

// a[i][j] from SHAKE-128(rho || j || i), or of rho || i || j when transposed.
// Rejection sampling branches on public bytes only.
void generate_matrix(PolyMatrix& a, const std::uint8_t rho[kSymBytes], bool transposed,
                     Backend backend = Backend::kPortable);

// Noise polynomial from SHAKE-256(seed || nonce), eta = 2.
void sample_noise(Poly& p, const std::uint8_t seed[kSymBytes], std::uint8_t nonce);
// polys[i] from nonce first_nonce + i, four at a time with kAvx2.
void sample_noise_batch(Poly* const polys[], int count, const std::uint8_t seed[kSymBytes], std::uint8_t first_nonce,
                        Backend backend);

}  // namespace orbanite::kyber
