// Which arithmetic the Kyber code runs: the portable code, or the AVX2
// kernels (avx2.h) with four-way Keccak, chosen at run time. Both give the
// same bytes; the tests run both on every machine that has AVX2.
#pragma once

namespace orbanite::kyber {

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define ORBANITE_KYBER_AVX2 1
#define ORBANITE_TARGET_AVX2 __attribute__((target("avx2")))
#else
#define ORBANITE_KYBER_AVX2 0
#define ORBANITE_TARGET_AVX2
#endif

enum class Backend { kPortable, kAvx2 };

// True when this build has the AVX2 code and the processor runs it.
bool avx2_supported();
// kAvx2 when supported, else kPortable (decided once per process).
Backend preferred_backend();

}  // namespace orbanite::kyber
