// The KEM operations with the arithmetic named, for the tests and
// benchmarks that check both builds; everything else uses kem.h, which picks
// the fastest one the processor runs.
#pragma once

#include "primitives/kyber/backend.h"
#include "primitives/kyber/kem.h"

namespace orbanite::kyber::detail {

KeyPair keypair_derand(ByteView random64, Backend backend);
KemResult<Encapsulation> encapsulate_derand(ByteView public_key, ByteView random32, Backend backend);
KemResult<SecretBytes> decapsulate(ByteView secret_key, ByteView capsule, Backend backend);
KemResult<SecretBytes> candidate_shared_secret(ByteView secret_key, ByteView capsule, Backend backend);
std::vector<KemResult<SecretBytes>> candidate_shared_secrets(ByteView secret_key, std::span<const ByteView> capsules,
                                                              Backend backend);

}  // namespace orbanite::kyber::detail
