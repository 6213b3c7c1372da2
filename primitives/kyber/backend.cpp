/*
 * Probes the processor for AVX2 once, on the first call, and turns the remembered answer into a
 * Backend.
 */
#include "primitives/kyber/backend.h"

namespace orbanite::kyber {

bool avx2_supported() {
#if ORBANITE_KYBER_AVX2
  static const bool supported = __builtin_cpu_supports("avx2");
  return supported;
#else
  return false;
#endif
}

Backend preferred_backend() { return avx2_supported() ? Backend::kAvx2 : Backend::kPortable; }

}  // namespace orbanite::kyber
