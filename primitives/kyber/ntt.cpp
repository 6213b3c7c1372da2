#include "primitives/kyber/ntt.h"

#include <array>
#include <cstring>

#include "primitives/kyber/reduce.h"
#include "primitives/kyber/zetas.h"

namespace orbanite::kyber {
namespace {

// Butterflies on two disjoint halves with a fixed length.
template <int Len>
inline void forward_butterflies(std::int16_t* __restrict lo, std::int16_t* __restrict hi, std::int16_t zeta) {
  for (int j = 0; j < Len; ++j) {
    const std::int16_t t = fqmul(zeta, hi[j]);
    hi[j] = static_cast<std::int16_t>(lo[j] - t);
    lo[j] = static_cast<std::int16_t>(lo[j] + t);
  }
}

template <int Len>
inline void inverse_butterflies(std::int16_t* __restrict lo, std::int16_t* __restrict hi, std::int16_t zeta) {
  for (int j = 0; j < Len; ++j) {
    const std::int16_t t = lo[j];
    lo[j] = barrett_reduce(static_cast<std::int16_t>(t + hi[j]));
    hi[j] = fqmul(zeta, static_cast<std::int16_t>(hi[j] - t));
  }
}

template <int Len>
inline void forward_layer(std::int16_t* c, int& k) {
  for (int start = 0; start < 256; start += 2 * Len) forward_butterflies<Len>(c + start, c + start + Len, kZetas[k++]);
}

template <int Len>
inline void inverse_layer(std::int16_t* c, int& k) {
  for (int start = 0; start < 256; start += 2 * Len) inverse_butterflies<Len>(c + start, c + start + Len, kZetas[k--]);
}

// Each block's zeta repeated over its Len lanes, for the layers with 4 and 2
// coefficients a half (block b of the forward layer uses zeta first + b, of
// the inverse layer zeta first - b).
template <int Len>
constexpr std::array<std::int16_t, 128> make_lane_zetas(int first, int step) {
  std::array<std::int16_t, 128> lanes{};
  for (int b = 0; b < 128 / Len; ++b)
    for (int j = 0; j < Len; ++j) lanes[b * Len + j] = kZetas[first + step * b];
  return lanes;
}

constexpr auto kForwardZetas4 = make_lane_zetas<4>(32, 1);
constexpr auto kForwardZetas2 = make_lane_zetas<2>(64, 1);
constexpr auto kInverseZetas2 = make_lane_zetas<2>(127, -1);
constexpr auto kInverseZetas4 = make_lane_zetas<4>(63, -1);

// The short layers gather the halves of 8 / Len blocks into 8-lane rows (the
// halves are 8- or 4-byte units, even ones low, odd ones high), so each row
// of butterflies is one vector operation.
template <int Len, bool Forward>
inline void short_layer(std::int16_t* c, const std::array<std::int16_t, 128>& lane_zetas) {
  constexpr int kBlocks = 8 / Len;
  for (int group = 0; group < 16; ++group) {
    std::int16_t* base = c + 16 * group;
    const std::int16_t* zeta = lane_zetas.data() + 8 * group;
    std::int16_t lo[8], hi[8];
    for (int b = 0; b < kBlocks; ++b) {
      std::memcpy(lo + Len * b, base + 2 * Len * b, Len * sizeof(std::int16_t));
      std::memcpy(hi + Len * b, base + 2 * Len * b + Len, Len * sizeof(std::int16_t));
    }
    for (int j = 0; j < 8; ++j) {
      if constexpr (Forward) {
        const std::int16_t t = fqmul(zeta[j], hi[j]);
        hi[j] = static_cast<std::int16_t>(lo[j] - t);
        lo[j] = static_cast<std::int16_t>(lo[j] + t);
      } else {
        const std::int16_t t = lo[j];
        lo[j] = barrett_reduce(static_cast<std::int16_t>(t + hi[j]));
        hi[j] = fqmul(zeta[j], static_cast<std::int16_t>(hi[j] - t));
      }
    }
    for (int b = 0; b < kBlocks; ++b) {
      std::memcpy(base + 2 * Len * b, lo + Len * b, Len * sizeof(std::int16_t));
      std::memcpy(base + 2 * Len * b + Len, hi + Len * b, Len * sizeof(std::int16_t));
    }
  }
}

// The zeta of each degree-one residue X^2 - zeta: +/- the last layer's roots.
constexpr std::array<std::int16_t, 128> make_pair_zetas() {
  std::array<std::int16_t, 128> zetas{};
  for (int i = 0; i < 64; ++i) {
    zetas[2 * i] = kZetas[64 + i];
    zetas[2 * i + 1] = static_cast<std::int16_t>(-kZetas[64 + i]);
  }
  return zetas;
}

constexpr std::array<std::int16_t, 128> kPairZetas = make_pair_zetas();

inline void ntt_body(std::int16_t* c) {
  int k = 1;
  forward_layer<128>(c, k);
  forward_layer<64>(c, k);
  forward_layer<32>(c, k);
  forward_layer<16>(c, k);
  forward_layer<8>(c, k);
  short_layer<4, true>(c, kForwardZetas4);
  short_layer<2, true>(c, kForwardZetas2);
  for (int j = 0; j < 256; ++j) c[j] = barrett_reduce(c[j]);
}

inline void inverse_ntt_body(std::int16_t* c) {
  short_layer<2, false>(c, kInverseZetas2);
  short_layer<4, false>(c, kInverseZetas4);
  int k = 31;
  inverse_layer<8>(c, k);
  inverse_layer<16>(c, k);
  inverse_layer<32>(c, k);
  inverse_layer<64>(c, k);
  inverse_layer<128>(c, k);
  for (int j = 0; j < 256; ++j) c[j] = fqmul(c[j], kInverseScale);
}

inline void inner_product_body(std::int16_t* __restrict r, const std::int16_t* const a[], const std::int16_t* const b[],
                               int count) {
  // Products are summed in 32 bits and reduced once: with one factor from an
  // NTT (|x| <= q/2) and the other below 2^12, three terms stay below q * 2^15.
  std::int32_t even[128] = {}, odd[128] = {};
  for (int v = 0; v < count; ++v) {
    const std::int16_t* __restrict x = a[v];
    const std::int16_t* __restrict y = b[v];
    for (int i = 0; i < 128; ++i) {
      const std::int16_t x0 = x[2 * i], x1 = x[2 * i + 1], y0 = y[2 * i], y1 = y[2 * i + 1];
      even[i] += static_cast<std::int32_t>(fqmul(x1, y1)) * kPairZetas[i] + static_cast<std::int32_t>(x0) * y0;
      odd[i] += static_cast<std::int32_t>(x0) * y1 + static_cast<std::int32_t>(x1) * y0;
    }
  }
  for (int i = 0; i < 128; ++i) {
    r[2 * i] = montgomery_reduce(even[i]);
    r[2 * i + 1] = montgomery_reduce(odd[i]);
  }
}

}  // namespace

void ntt(std::int16_t c[256]) { ntt_body(c); }
void inverse_ntt(std::int16_t c[256]) { inverse_ntt_body(c); }
void inner_product_montgomery(std::int16_t* r, const std::int16_t* const a[], const std::int16_t* const b[], int count) {
  inner_product_body(r, a, b, count);
}

}  // namespace orbanite::kyber
