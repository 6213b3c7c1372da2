// The CPA encryption on the AVX2 kernels; the same steps and bytes as
// indcpa.cpp, with NTT-domain polynomials in the transposed order.
#include "primitives/kyber/avx2.h"

#if ORBANITE_KYBER_AVX2

#include <cstring>

#include "primitives/common/bytes.h"
#include "primitives/keccak/keccak.h"

namespace orbanite::kyber::avx2 {

// Sampling, arithmetic and hashing are interleaved here: the sampler calls back into first_rows,
// so part of the public key is written before the sampler returns.
void cpa_keypair(std::uint8_t pk[kCpaPublicKeyBytes], std::uint8_t sk[kCpaSecretKeyBytes],
                 const std::uint8_t d[kSymBytes], std::uint8_t key_hash[kSymBytes]) {
  auto seeds = keccak::sha3_512(ByteView(d, kSymBytes));
  const std::uint8_t* rho = seeds.data();
  const std::uint8_t* sigma = seeds.data() + kSymBytes;

  // Gathers what the callback and the code after it share. public_row(i) needs row i of a, all of
  // s and e[i], with s and e already transformed.
  struct Parts {
    std::array<PolyVec, kK> a;
    PolyVec s, e, t;
    std::uint8_t* pk;
    // t_i = A_i s + e_i, encoded into the public key.
    void public_row(int i) {
      avx2::polyvec_inner_product(t[i], a[i], s);
      avx2::poly_to_montgomery(t[i]);
      avx2::poly_add(t[i], e[i]);
      avx2::poly_reduce(t[i]);
      // Each row has its own slot; with 384 bytes a polynomial, row 2 starts at byte 768.
      avx2::poly_to_bytes_ntt(pk + kPolyBytes * i, t[i]);
    }
  } parts;
  // Must be set before the sampler runs, since the callback writes through it.
  parts.pk = pk;
  Poly* const noise[2 * kK] = {&parts.s[0], &parts.s[1], &parts.s[2], &parts.e[0], &parts.e[1], &parts.e[2]};
  // Rows 0 and 1 of the key are made while row 2 of the matrix is drawn, so
  // that the key's hash begins in the lane the matrix leaves free.
  const std::function<void()> first_rows = [&parts] {
    // All of s is needed even for row 0. Transforming e[2] here as well leaves only the product
    // for the last row.
    for (int i = 0; i < kK; ++i) {
      avx2::ntt(parts.s[i]);
      avx2::poly_reduce(parts.s[i]);  // encoded below
      avx2::ntt(parts.e[i]);
    }
    parts.public_row(0);
    parts.public_row(1);
  };
  std::uint64_t hash_state[25];
  avx2::generate_key_generation_samples(parts.a, rho, noise, sigma, first_rows, pk, hash_state);
  // Only now is row 2 of the matrix complete. This row and rho must both be in pk before the hash
  // is finished, as it covers the whole key.
  parts.public_row(2);
  std::memcpy(pk + kPolyVecBytes, rho, kSymBytes);
  avx2::finish_public_key_hash(hash_state, pk, key_hash);
  avx2::polyvec_to_bytes_ntt(sk, parts.s);
  secure_wipe(parts.s.data(), sizeof parts.s);
  secure_wipe(parts.e.data(), sizeof parts.e);
  secure_wipe(seeds.data(), seeds.size());
}

void cpa_encrypt(std::uint8_t ct[kCpaCiphertextBytes], const std::uint8_t message[kSymBytes],
                 const std::uint8_t pk[kCpaPublicKeyBytes], const std::uint8_t coins[kSymBytes]) {
  std::array<PolyVec, kK> at;
  // Draws the matrix from the rho at the end of pk, for callers that have not prepared one.
  avx2::generate_matrix(at, pk + kPolyVecBytes, true);
  avx2::cpa_encrypt(ct, message, pk, coins, at);
}

// at must be the transposed matrix of this pk's rho, in the kernels' coefficient order. Nothing
// checks it: a matrix from another key gives a ciphertext that does not decrypt.
void cpa_encrypt(std::uint8_t ct[kCpaCiphertextBytes], const std::uint8_t message[kSymBytes],
                 const std::uint8_t pk[kCpaPublicKeyBytes], const std::uint8_t coins[kSymBytes],
                 const std::array<PolyVec, kK>& at) {
  PolyVec t;
  avx2::polyvec_from_bytes_ntt(t, pk);

  PolyVec r, e1, u;
  Poly e2, v, m;
  Poly* const noise[2 * kK + 1] = {&r[0], &r[1], &r[2], &e1[0], &e1[1], &e1[2], &e2};
  // Nonces run from 0 to 6 in array order, as in the portable loop.
  avx2::sample_noise(noise, 2 * kK + 1, coins, 0);
  // Only r is transformed; e1 and e2 are added after the inverse transform.
  for (auto& p : r) avx2::ntt(p);

  for (int i = 0; i < kK; ++i) {
    avx2::polyvec_inner_product(u[i], at[i], r);
    avx2::inverse_ntt(u[i]);
    avx2::poly_add(u[i], e1[i]);
    avx2::poly_reduce(u[i]);
  }
  avx2::polyvec_inner_product(v, t, r);
  avx2::inverse_ntt(v);
  avx2::poly_from_message(m, message);
  avx2::poly_add(v, e2);
  avx2::poly_add(v, m);
  avx2::poly_reduce(v);

  avx2::polyvec_compress(ct, u);
  avx2::poly_compress(ct + kPolyVecCompressedBytes, v);
  secure_wipe(r.data(), sizeof r);
  secure_wipe(e1.data(), sizeof e1);
  secure_wipe(&e2, sizeof e2);
  secure_wipe(&m, sizeof m);
  secure_wipe(&v, sizeof v);
}

void cpa_decrypt(std::uint8_t message[kSymBytes], const std::uint8_t ct[kCpaCiphertextBytes],
                 const std::uint8_t sk[kCpaSecretKeyBytes]) {
  PolyVec u, s;
  Poly v, w;
  avx2::polyvec_decompress(u, ct);
  avx2::poly_decompress(v, ct + kPolyVecCompressedBytes);
  // Only s is stored in the NTT domain, so only it needs the decoder that changes the coefficient
  // order; u and v decompress to plain coefficients.
  avx2::polyvec_from_bytes_ntt(s, sk);
  for (auto& p : u) avx2::ntt(p);
  avx2::polyvec_inner_product(w, s, u);
  avx2::inverse_ntt(w);
  avx2::poly_sub(w, v, w);
  avx2::poly_reduce(w);
  avx2::poly_to_message(message, w);
  secure_wipe(s.data(), sizeof s);
  secure_wipe(&w, sizeof w);
}

}  // namespace orbanite::kyber::avx2

#endif
