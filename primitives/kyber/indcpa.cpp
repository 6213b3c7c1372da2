/*
 * Key generation, encryption and decryption of the lattice scheme in portable code, with a jump to
 * the avx2 namespace when the caller asks for that backend. Products are taken in the NTT domain,
 * and noise and message are added in the domain where the result is encoded. Key generation leaves
 * s and t in the NTT domain, so the other two functions decode them without a forward transform.
 */
#include "primitives/kyber/indcpa.h"

#include <cstring>

#include "primitives/common/bytes.h"
#include "primitives/keccak/keccak.h"
#include "primitives/kyber/avx2.h"
#include "primitives/kyber/ntt.h"
#include "primitives/kyber/poly.h"
#include "primitives/kyber/sampling.h"

namespace orbanite::kyber {

void cpa_keypair(std::uint8_t pk[kCpaPublicKeyBytes], std::uint8_t sk[kCpaSecretKeyBytes],
                 const std::uint8_t d[kSymBytes], std::uint8_t key_hash[kSymBytes], Backend backend) {
#if ORBANITE_KYBER_AVX2
  if (backend == Backend::kAvx2) return avx2::cpa_keypair(pk, sk, d, key_hash);
#endif
  // Round 3 hashes d alone (ML-KEM appends k).
  auto seeds = keccak::sha3_512(ByteView(d, kSymBytes));
  const std::uint8_t* rho = seeds.data();
  const std::uint8_t* sigma = seeds.data() + kSymBytes;

  PolyMatrix a;
  generate_matrix(a, rho, false);
  PolyVec s, e, t;
  Poly* const noise[2 * kK] = {&s[0], &s[1], &s[2], &e[0], &e[1], &e[2]};
  // The index is the nonce: s takes 0 to 2 and e takes 3 to 5. Changing the order changes the keys
  // a seed gives.
  for (int i = 0; i < 2 * kK; ++i) sample_noise(*noise[i], sigma, static_cast<std::uint8_t>(i));
  polyvec_ntt(s);
  polyvec_ntt(e);
  for (int i = 0; i < kK; ++i) {
    polyvec_inner_product(t[i], a[i], s);
    // The inner product leaves a Montgomery factor. No inverse NTT follows here to absorb it, so
    // it is removed before e is added.
    poly_to_montgomery(t[i]);
    poly_add(t[i], e[i]);
    poly_reduce(t[i]);
  }
  polyvec_to_bytes(pk, t);
  std::memcpy(pk + kPolyVecBytes, rho, kSymBytes);
  const auto hash = keccak::sha3_256(ByteView(pk, kCpaPublicKeyBytes));
  std::memcpy(key_hash, hash.data(), kSymBytes);
  polyvec_to_bytes(sk, s);
  secure_wipe(s.data(), sizeof s);
  secure_wipe(e.data(), sizeof e);
  // Last, because rho and sigma point into seeds.
  secure_wipe(seeds.data(), seeds.size());
}

void cpa_encrypt(std::uint8_t ct[kCpaCiphertextBytes], const std::uint8_t message[kSymBytes],
                 const std::uint8_t pk[kCpaPublicKeyBytes], const std::uint8_t coins[kSymBytes],
                 Backend backend) {
#if ORBANITE_KYBER_AVX2
  if (backend == Backend::kAvx2) return avx2::cpa_encrypt(ct, message, pk, coins);
#endif
  PolyVec t;
  polyvec_from_bytes(t, pk);
  const std::uint8_t* rho = pk + kPolyVecBytes;
  PolyMatrix at;
  // The transpose makes s·u and t·r share the term s·Aᵀr, which cancels in decryption.
  generate_matrix(at, rho, true);

  PolyVec r, e1, u;
  Poly e2, v, m;
  Poly* const noise[2 * kK + 1] = {&r[0], &r[1], &r[2], &e1[0], &e1[1], &e1[2], &e2};
  for (int i = 0; i < 2 * kK + 1; ++i) sample_noise(*noise[i], coins, static_cast<std::uint8_t>(i));
  polyvec_ntt(r);

  for (int i = 0; i < kK; ++i) {
    polyvec_inner_product(u[i], at[i], r);
    poly_inverse_ntt(u[i]);
    poly_add(u[i], e1[i]);
    poly_reduce(u[i]);
  }
  polyvec_inner_product(v, t, r);
  poly_inverse_ntt(v);
  poly_from_message(m, message);
  poly_add(v, e2);
  poly_add(v, m);
  // One reduction after both additions, before compression.
  poly_reduce(v);

  polyvec_compress(ct, u);
  poly_compress(ct + kPolyVecCompressedBytes, v);
  secure_wipe(r.data(), sizeof r);
  secure_wipe(e1.data(), sizeof e1);
  secure_wipe(&e2, sizeof e2);
  secure_wipe(&m, sizeof m);
  secure_wipe(&v, sizeof v);
}

void cpa_decrypt(std::uint8_t message[kSymBytes], const std::uint8_t ct[kCpaCiphertextBytes],
                 const std::uint8_t sk[kCpaSecretKeyBytes], Backend backend) {
#if ORBANITE_KYBER_AVX2
  if (backend == Backend::kAvx2) return avx2::cpa_decrypt(message, ct, sk);
#endif
  PolyVec u, s;
  Poly v, w;
  polyvec_decompress(u, ct);
  poly_decompress(v, ct + kPolyVecCompressedBytes);
  polyvec_from_bytes(s, sk);
  polyvec_ntt(u);
  polyvec_inner_product(w, s, u);
  poly_inverse_ntt(w);
  // w = v - s·u, the message plus small noise; poly_to_message() rounds the noise away.
  poly_sub(w, v, w);
  poly_reduce(w);
  poly_to_message(message, w);
  secure_wipe(s.data(), sizeof s);
  secure_wipe(&w, sizeof w);
}

}  // namespace orbanite::kyber
