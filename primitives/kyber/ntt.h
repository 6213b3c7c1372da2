// The number-theoretic transform of Kyber: polynomials of Z_q[X]/(X^256 + 1)
// as 128 residues modulo X^2 - zeta^(2 brv(i) + 1), zeta = 17.
#pragma once

#include <cstdint>

namespace orbanite::kyber {

// In place; input |c| < q, output reduced to about [-q/2, q/2].
void ntt(std::int16_t coeffs[256]);
// In place, inverse with the Montgomery factor 2^16 multiplied in (it cancels
// the 2^-16 of basemul); output |c| < q.
void inverse_ntt(std::int16_t coeffs[256]);
// r = a * b * 2^-16 in the NTT domain; |r| < 2q.
void basemul_montgomery(std::int16_t r[256], const std::int16_t a[256], const std::int16_t b[256]);
// r += a * b * 2^-16 in the NTT domain.
void basemul_accumulate(std::int16_t r[256], const std::int16_t a[256], const std::int16_t b[256]);

}  // namespace orbanite::kyber
