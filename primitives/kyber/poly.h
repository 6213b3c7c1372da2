// Polynomials and vectors of k = 3 polynomials, with their byte encodings,
// compression and the centred binomial noise. Constant time throughout.
#pragma once

#include <array>
#include <cstdint>

#include "primitives/kyber/params.h"

namespace orbanite::kyber {

struct Poly {
  std::int16_t coeffs[kN];
};
using PolyVec = std::array<Poly, kK>;

// 12-bit encoding; coefficients must lie in (-q, q), they are written in [0, q).
void poly_to_bytes(std::uint8_t out[kPolyBytes], const Poly& p);
// 12-bit decoding; values up to 4,095 are kept as they are (reduced later).
void poly_from_bytes(Poly& p, const std::uint8_t in[kPolyBytes]);

// dv = 4 bits a coefficient.
void poly_compress(std::uint8_t out[kPolyCompressedBytes], const Poly& p);
void poly_decompress(Poly& p, const std::uint8_t in[kPolyCompressedBytes]);

// 32-byte message <-> polynomial with coefficients 0 or (q + 1) / 2.
void poly_from_message(Poly& p, const std::uint8_t message[kSymBytes]);
void poly_to_message(std::uint8_t message[kSymBytes], const Poly& p);

// Centred binomial distribution with eta = 2 from 128 bytes.
void poly_cbd2(Poly& p, const std::uint8_t buffer[kEta * kN / 4]);

void poly_reduce(Poly& p);
void poly_to_montgomery(Poly& p);
void poly_add(Poly& r, const Poly& a);       // r += a
void poly_sub(Poly& r, const Poly& a, const Poly& b);  // r = a - b

void polyvec_to_bytes(std::uint8_t out[kPolyVecBytes], const PolyVec& v);
void polyvec_from_bytes(PolyVec& v, const std::uint8_t in[kPolyVecBytes]);
// du = 10 bits a coefficient.
void polyvec_compress(std::uint8_t out[kPolyVecCompressedBytes], const PolyVec& v);
void polyvec_decompress(PolyVec& v, const std::uint8_t in[kPolyVecCompressedBytes]);

void polyvec_ntt(PolyVec& v);
void poly_inverse_ntt(Poly& p);
// r = sum of a[i] * b[i] in the NTT domain, times 2^-16, reduced.
void polyvec_inner_product(Poly& r, const PolyVec& a, const PolyVec& b);

}  // namespace orbanite::kyber
