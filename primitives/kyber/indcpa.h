// The CPA-secure public-key encryption under the KEM.
#pragma once

#include <cstdint>

#include "primitives/kyber/backend.h"
#include "primitives/kyber/params.h"

namespace orbanite::kyber {

// pk = encoded t || rho, sk = encoded s (both in the NTT domain), from the
// 32-byte seed d; key_hash = SHA3-256(pk), which the AVX2 path computes
// alongside the sampling.
void cpa_keypair(std::uint8_t pk[kCpaPublicKeyBytes], std::uint8_t sk[kCpaSecretKeyBytes],
                 const std::uint8_t d[kSymBytes], std::uint8_t key_hash[kSymBytes],
                 Backend backend = Backend::kPortable);
void cpa_encrypt(std::uint8_t ct[kCpaCiphertextBytes], const std::uint8_t message[kSymBytes],
                 const std::uint8_t pk[kCpaPublicKeyBytes], const std::uint8_t coins[kSymBytes],
                 Backend backend = Backend::kPortable);
void cpa_decrypt(std::uint8_t message[kSymBytes], const std::uint8_t ct[kCpaCiphertextBytes],
                 const std::uint8_t sk[kCpaSecretKeyBytes], Backend backend = Backend::kPortable);

}  // namespace orbanite::kyber
