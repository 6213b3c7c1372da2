// Constant-time check of Kyber's secret-key operations, run under valgrind's
// memcheck: the secrets are marked undefined, so any branch or memory index
// that depends on them is reported as a use of uninitialised data. Outputs
// the protocol reveals (capsules, shared secrets) are declared defined again
// before anything reads them. Every path runs: the portable code and, where
// the processor has it, the AVX2 kernels.
#include <cstdio>
#include <cstring>
#include <vector>

#include "primitives/kyber/backend.h"
#include "primitives/kyber/kem.h"
#include "primitives/kyber/kem_backend.h"

#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#define SECRET(pointer, length) VALGRIND_MAKE_MEM_UNDEFINED(pointer, length)
#define PUBLIC(pointer, length) VALGRIND_MAKE_MEM_DEFINED(pointer, length)
#else
#define SECRET(pointer, length) ((void)(pointer), (void)(length))
#define PUBLIC(pointer, length) ((void)(pointer), (void)(length))
#endif

namespace {

using namespace orbanite;
using namespace orbanite::kyber;

// Secret key layout: CPA secret key, public key, its hash, then z; the
// middle two are public.
constexpr std::size_t kCpaSecretBytes = 1152;
constexpr std::size_t kRejectionOffset = kSecretKeyBytes - 32;

void mark_secret_key(SecretBytes& key) {
  SECRET(key.data(), kCpaSecretBytes);
  SECRET(key.data() + kRejectionOffset, 32);
}

bool run(Backend backend, std::uint8_t seed) {
  Bytes keygen_random(kKeypairRandomBytes, seed);
  KeyPair pair = detail::keypair_derand(keygen_random, backend);
  mark_secret_key(pair.secret_key);

  std::vector<Bytes> capsules;
  for (int i = 0; i < 5; ++i) {
    SecretBytes random(kEncapsulationRandomBytes);
    std::memset(random.data(), seed + 17 * i, random.size());
    SECRET(random.data(), random.size());
    auto sent = detail::encapsulate_derand(pair.public_key, random.view(), backend);
    if (!sent.ok()) return false;
    PUBLIC(sent->capsule.data(), sent->capsule.size());
    PUBLIC(sent->shared_secret.data(), sent->shared_secret.size());
    capsules.push_back(sent->capsule);
  }
  capsules[3][7] ^= 1;  // forged: takes the implicit rejection

  bool ok = true;
  for (const Bytes& capsule : capsules) {
    auto opened = detail::decapsulate(pair.secret_key.view(), capsule, backend);
    auto candidate = detail::candidate_shared_secret(pair.secret_key.view(), capsule, backend);
    ok = ok && opened.ok() && candidate.ok();
    if (!ok) return false;
    PUBLIC(opened->data(), opened->size());
    PUBLIC(candidate->data(), candidate->size());
  }
  const std::vector<ByteView> batch(capsules.begin(), capsules.end());
  for (auto& result : detail::candidate_shared_secrets(pair.secret_key.view(), batch, backend)) {
    if (!result.ok()) return false;
    PUBLIC(result->data(), result->size());
  }
  PUBLIC(pair.secret_key.data(), pair.secret_key.size());
  return ok;
}

}  // namespace

int main() {
  std::vector<Backend> backends = {Backend::kPortable};
  if (avx2_supported()) backends.push_back(Backend::kAvx2);
  for (Backend backend : backends) {
    for (std::uint8_t seed : {std::uint8_t{1}, std::uint8_t{0xa5}}) {
      if (!run(backend, seed)) {
        std::fprintf(stderr, "kyber constant-time run failed\n");
        return 1;
      }
    }
  }
  std::printf("kyber constant-time runs: %zu paths\n", backends.size());
  return 0;
}
