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
// r = sum over v < count of a[v] * b[v] * 2^-16 in the NTT domain, |r| < q.
// count is at most 3; in each product one factor comes from ntt() (reduced)
// and the other from a 12-bit decoding or ntt().
void inner_product_montgomery(std::int16_t* r, const std::int16_t* const a[], const std::int16_t* const b[], int count);

}  // namespace orbanite::kyber
