#include "primitives/kyber/ntt.h"

#include <array>

#include "primitives/kyber/reduce.h"

namespace orbanite::kyber {
namespace {

constexpr int bit_reverse7(int i) {
  int r = 0;
  for (int b = 0; b < 7; ++b) r |= ((i >> b) & 1) << (6 - b);
  return r;
}

// zetas[i] = 17^brv7(i) * 2^16 mod q, centred.
constexpr std::array<std::int16_t, 128> make_zetas() {
  std::array<std::int16_t, 128> zetas{};
  for (int i = 0; i < 128; ++i) {
    std::int64_t z = 1;
    for (int e = 0; e < bit_reverse7(i); ++e) z = z * 17 % kQ;
    z = z * 65536 % kQ;
    if (z > kQ / 2) z -= kQ;
    zetas[i] = static_cast<std::int16_t>(z);
  }
  return zetas;
}

constexpr std::array<std::int16_t, 128> kZetas = make_zetas();
static_assert(kZetas[1] == -758, "zeta^64 in Montgomery form");

// 2^32 / 128 mod q: undoes the 128 of the inverse and multiplies in 2^16.
constexpr std::int16_t kInverseScale = 1441;

inline void basemul_pair(std::int16_t r[2], const std::int16_t a[2], const std::int16_t b[2], std::int16_t zeta) {
  r[0] = static_cast<std::int16_t>(fqmul(fqmul(a[1], b[1]), zeta) + fqmul(a[0], b[0]));
  r[1] = static_cast<std::int16_t>(fqmul(a[0], b[1]) + fqmul(a[1], b[0]));
}

}  // namespace

void ntt(std::int16_t c[256]) {
  int k = 1;
  for (int len = 128; len >= 2; len >>= 1) {
    for (int start = 0; start < 256; start += 2 * len) {
      const std::int16_t zeta = kZetas[k++];
      for (int j = start; j < start + len; ++j) {
        const std::int16_t t = fqmul(zeta, c[j + len]);
        c[j + len] = static_cast<std::int16_t>(c[j] - t);
        c[j] = static_cast<std::int16_t>(c[j] + t);
      }
    }
  }
  for (int j = 0; j < 256; ++j) c[j] = barrett_reduce(c[j]);
}

void inverse_ntt(std::int16_t c[256]) {
  int k = 127;
  for (int len = 2; len <= 128; len <<= 1) {
    for (int start = 0; start < 256; start += 2 * len) {
      const std::int16_t zeta = kZetas[k--];
      for (int j = start; j < start + len; ++j) {
        const std::int16_t t = c[j];
        c[j] = barrett_reduce(static_cast<std::int16_t>(t + c[j + len]));
        c[j + len] = fqmul(zeta, static_cast<std::int16_t>(c[j + len] - t));
      }
    }
  }
  for (int j = 0; j < 256; ++j) c[j] = fqmul(c[j], kInverseScale);
}

void basemul_montgomery(std::int16_t r[256], const std::int16_t a[256], const std::int16_t b[256]) {
  for (int i = 0; i < 64; ++i) {
    const std::int16_t zeta = kZetas[64 + i];
    basemul_pair(r + 4 * i, a + 4 * i, b + 4 * i, zeta);
    basemul_pair(r + 4 * i + 2, a + 4 * i + 2, b + 4 * i + 2, static_cast<std::int16_t>(-zeta));
  }
}

void basemul_accumulate(std::int16_t r[256], const std::int16_t a[256], const std::int16_t b[256]) {
  std::int16_t t[256];
  basemul_montgomery(t, a, b);
  for (int j = 0; j < 256; ++j) r[j] = static_cast<std::int16_t>(r[j] + t[j]);
}

}  // namespace orbanite::kyber
