// The AVX2 kernels of Kyber, written with intrinsics; compiled with
// per-function target attributes, so call them only when avx2_supported().
//
// Inside this path a polynomial in the NTT domain is kept transposed: the
// coefficient the portable transform puts at 16 * r + c sits at 16 * c + r,
// so that the last three layers of the transform and the products of
// degree-one residues run across whole registers. Normal-domain polynomials
// keep the natural order. The byte encodings of NTT-domain polynomials (the
// keys) convert, so every byte in and out equals the portable path's.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "primitives/common/bytes.h"

#include "primitives/kyber/backend.h"
#include "primitives/kyber/params.h"
#include "primitives/kyber/poly.h"

#if ORBANITE_KYBER_AVX2

namespace orbanite::kyber::avx2 {

// The 16 x 16 transpose between the natural and the transposed order.
void transpose(Poly& p);

// Natural order in (|c| < q), transposed NTT order out, left unreduced:
// each layer adds at most q / 2 + |c| / 39, so |c| < 16,600 at the end,
// which the inner product takes as it is (reduce before encoding).
void ntt(Poly& p);
// Transposed NTT order in (|c| <= q / 2, as the inner product leaves it),
// natural order out, times 2^16, |c| < q.
void inverse_ntt(Poly& p);
// r = sum of a[i] * b[i] * 2^-16 over the NTT domain (transposed order),
// Barrett-reduced. One factor of each product from ntt() (|c| < 16,600),
// the other below 2^12: each product stays below q * 2^15.
void polyvec_inner_product(Poly& r, const PolyVec& a, const PolyVec& b);

// 12-bit codec of NTT-domain polynomials: bytes in the portable order,
// coefficients in the transposed one. Decoded values stay below 2^12.
void poly_to_bytes_ntt(std::uint8_t out[kPolyBytes], const Poly& p);
void polyvec_to_bytes_ntt(std::uint8_t out[kPolyVecBytes], const PolyVec& v);
void polyvec_from_bytes_ntt(PolyVec& v, const std::uint8_t in[kPolyVecBytes]);
// Compression (natural order, coefficients in (-q, q)).
void polyvec_compress(std::uint8_t out[kPolyVecCompressedBytes], const PolyVec& v);
void polyvec_decompress(PolyVec& v, const std::uint8_t in[kPolyVecCompressedBytes]);
void poly_compress(std::uint8_t out[kPolyCompressedBytes], const Poly& p);
void poly_decompress(Poly& p, const std::uint8_t in[kPolyCompressedBytes]);
void poly_from_message(Poly& p, const std::uint8_t message[kSymBytes]);
void poly_to_message(std::uint8_t message[kSymBytes], const Poly& p);
void poly_cbd2(Poly& p, const std::uint8_t buffer[kEta * kN / 4]);
void poly_reduce(Poly& p);
void poly_to_montgomery(Poly& p);
void poly_add(Poly& r, const Poly& a);
void poly_sub(Poly& r, const Poly& a, const Poly& b);

// Accepts 12-bit candidates below q from bytes (public data only); returns
// how many of the wanted coefficients it wrote.
int reject_uniform(std::int16_t* out, int wanted, const std::uint8_t* bytes, std::size_t length);
// The matrix in transposed NTT order, four entries at a time.
void generate_matrix(std::array<PolyVec, kK>& a, const std::uint8_t rho[kSymBytes], bool transposed);
// The same matrix, and SHA3-256 of message (shorter than 9 * 136 bytes: a
// capsule or a public key) in the lane the matrix leaves free: four lanes
// run nine permutations, the message in one, three entries in each other.
void generate_matrix_and_hash(std::array<PolyVec, kK>& a, const std::uint8_t rho[kSymBytes], bool transposed,
                              ByteView message, std::uint8_t hash[kSymBytes]);
// The same matrix, and in the free lane polys[i] from SHAKE-256(seed ||
// first_nonce + i), count at most nine (key generation's six).
void generate_matrix_and_noise(std::array<PolyVec, kK>& a, const std::uint8_t rho[kSymBytes], bool transposed,
                               Poly* const polys[], int count, const std::uint8_t seed[kSymBytes],
                               std::uint8_t first_nonce);
// Key generation's draws in nine four-way permutations: the matrix (not
// transposed), s and e from SHAKE-256(sigma || 0 to 5) into noise[0 to 5],
// and in the three lane-0 permutations left free the public key's first
// three SHA3-256 blocks: `first_rows` is called once rows 0 and 1 and the
// noise are drawn, and writes the key's first 408 bytes at least. The hash
// state is left for finish_public_key_hash, once the whole key is written.
void generate_key_generation_samples(std::array<PolyVec, kK>& a, const std::uint8_t rho[kSymBytes],
                                     Poly* const noise[2 * kK], const std::uint8_t sigma[kSymBytes],
                                     const std::function<void()>& first_rows,
                                     const std::uint8_t public_key[kCpaPublicKeyBytes], std::uint64_t hash_state[25]);
void finish_public_key_hash(std::uint64_t hash_state[25], const std::uint8_t public_key[kCpaPublicKeyBytes],
                            std::uint8_t hash[kSymBytes]);
// polys[i] from SHAKE-256(seed || first_nonce + i), four at a time.
void sample_noise(Poly* const polys[], int count, const std::uint8_t seed[kSymBytes], std::uint8_t first_nonce);

// Also SHA3-256 of pk into key_hash.
void cpa_keypair(std::uint8_t pk[kCpaPublicKeyBytes], std::uint8_t sk[kCpaSecretKeyBytes],
                 const std::uint8_t d[kSymBytes], std::uint8_t key_hash[kSymBytes]);
void cpa_encrypt(std::uint8_t ct[kCpaCiphertextBytes], const std::uint8_t message[kSymBytes],
                 const std::uint8_t pk[kCpaPublicKeyBytes], const std::uint8_t coins[kSymBytes]);
// The same with the transposed matrix of pk's seed already generated.
void cpa_encrypt(std::uint8_t ct[kCpaCiphertextBytes], const std::uint8_t message[kSymBytes],
                 const std::uint8_t pk[kCpaPublicKeyBytes], const std::uint8_t coins[kSymBytes],
                 const std::array<PolyVec, kK>& transposed_matrix);
void cpa_decrypt(std::uint8_t message[kSymBytes], const std::uint8_t ct[kCpaCiphertextBytes],
                 const std::uint8_t sk[kCpaSecretKeyBytes]);

}  // namespace orbanite::kyber::avx2

#endif
