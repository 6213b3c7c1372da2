#include "primitives/kyber/poly.h"

#include "primitives/kyber/ntt.h"
#include "primitives/kyber/reduce.h"

namespace orbanite::kyber {

void poly_to_bytes(std::uint8_t out[kPolyBytes], const Poly& p) {
  for (int i = 0; i < kN / 2; ++i) {
    const std::uint16_t t0 = to_unsigned(p.coeffs[2 * i]);
    const std::uint16_t t1 = to_unsigned(p.coeffs[2 * i + 1]);
    out[3 * i + 0] = static_cast<std::uint8_t>(t0);
    out[3 * i + 1] = static_cast<std::uint8_t>((t0 >> 8) | (t1 << 4));
    out[3 * i + 2] = static_cast<std::uint8_t>(t1 >> 4);
  }
}

void poly_from_bytes(Poly& p, const std::uint8_t in[kPolyBytes]) {
  for (int i = 0; i < kN / 2; ++i) {
    p.coeffs[2 * i] = static_cast<std::int16_t>((in[3 * i] | (in[3 * i + 1] << 8)) & 0xfff);
    p.coeffs[2 * i + 1] = static_cast<std::int16_t>(((in[3 * i + 1] >> 4) | (in[3 * i + 2] << 4)) & 0xfff);
  }
}

// round(u * 2^d / q) mod 2^d by multiply and shift: the divisor is public but
// a division instruction may take data-dependent time. The reciprocals are
// rounded down, so the half added is 1665 rather than q / 2 = 1664; the
// tests check every u in [0, q) against the exact rounding.
inline std::uint32_t compress4(std::uint16_t u) {
  return static_cast<std::uint32_t>(((std::uint64_t{u} << 4) + 1665) * 80635 >> 28) & 0xf;
}
inline std::uint32_t compress10(std::uint16_t u) {
  return static_cast<std::uint32_t>(((std::uint64_t{u} << 10) + 1665) * 1290167 >> 32) & 0x3ff;
}
inline std::uint32_t compress1(std::uint16_t u) {
  return ((std::uint32_t{u} << 1) + 1665) * 80635 >> 28 & 1;  // fits 32 bits: u < q
}

void poly_compress(std::uint8_t out[kPolyCompressedBytes], const Poly& p) {
  for (int i = 0; i < kN / 2; ++i) {
    const std::uint32_t t0 = compress4(to_unsigned(p.coeffs[2 * i]));
    const std::uint32_t t1 = compress4(to_unsigned(p.coeffs[2 * i + 1]));
    out[i] = static_cast<std::uint8_t>(t0 | (t1 << 4));
  }
}

void poly_decompress(Poly& p, const std::uint8_t in[kPolyCompressedBytes]) {
  for (int i = 0; i < kN / 2; ++i) {
    p.coeffs[2 * i] = static_cast<std::int16_t>(((in[i] & 15) * kQ + 8) >> 4);
    p.coeffs[2 * i + 1] = static_cast<std::int16_t>(((in[i] >> 4) * kQ + 8) >> 4);
  }
}

void poly_from_message(Poly& p, const std::uint8_t message[kSymBytes]) {
  for (int i = 0; i < kN / 8; ++i) {
    for (int j = 0; j < 8; ++j) {
      const std::int16_t mask = static_cast<std::int16_t>(-((message[i] >> j) & 1));
      p.coeffs[8 * i + j] = static_cast<std::int16_t>(mask & ((kQ + 1) / 2));
    }
  }
}

void poly_to_message(std::uint8_t message[kSymBytes], const Poly& p) {
  for (int i = 0; i < kN / 8; ++i) {
    std::uint32_t byte = 0;
    for (int j = 0; j < 8; ++j) byte |= compress1(to_unsigned(p.coeffs[8 * i + j])) << j;
    message[i] = static_cast<std::uint8_t>(byte);
  }
}

void poly_cbd2(Poly& p, const std::uint8_t buffer[kEta * kN / 4]) {
  // Each byte gives two coefficients, from its low and high nibble: the bit
  // count of the nibble's low pair minus that of its high pair.
  for (int i = 0; i < kN / 2; ++i) {
    const unsigned d = (buffer[i] & 0x55u) + ((buffer[i] >> 1) & 0x55u);
    p.coeffs[2 * i] = static_cast<std::int16_t>(static_cast<int>(d & 3) - static_cast<int>((d >> 2) & 3));
    p.coeffs[2 * i + 1] = static_cast<std::int16_t>(static_cast<int>((d >> 4) & 3) - static_cast<int>((d >> 6) & 3));
  }
}

void poly_reduce(Poly& p) {
  for (auto& c : p.coeffs) c = barrett_reduce(c);
}

void poly_to_montgomery(Poly& p) {
  constexpr std::int16_t kMontSquared = 1353;  // 2^32 mod q
  for (auto& c : p.coeffs) c = fqmul(c, kMontSquared);
}

void poly_add(Poly& r, const Poly& a) {
  for (int i = 0; i < kN; ++i) r.coeffs[i] = static_cast<std::int16_t>(r.coeffs[i] + a.coeffs[i]);
}

void poly_sub(Poly& r, const Poly& a, const Poly& b) {
  for (int i = 0; i < kN; ++i) r.coeffs[i] = static_cast<std::int16_t>(a.coeffs[i] - b.coeffs[i]);
}

void polyvec_to_bytes(std::uint8_t out[kPolyVecBytes], const PolyVec& v) {
  for (int i = 0; i < kK; ++i) poly_to_bytes(out + i * kPolyBytes, v[i]);
}

void polyvec_from_bytes(PolyVec& v, const std::uint8_t in[kPolyVecBytes]) {
  for (int i = 0; i < kK; ++i) poly_from_bytes(v[i], in + i * kPolyBytes);
}

void polyvec_compress(std::uint8_t out[kPolyVecCompressedBytes], const PolyVec& v) {
  for (int i = 0; i < kK; ++i) {
    for (int j = 0; j < kN / 4; ++j) {
      std::uint64_t t = 0;
      for (int k = 0; k < 4; ++k) t |= std::uint64_t{compress10(to_unsigned(v[i].coeffs[4 * j + k]))} << (10 * k);
      for (int b = 0; b < 5; ++b) out[b] = static_cast<std::uint8_t>(t >> (8 * b));
      out += 5;
    }
  }
}

// One polynomial of four 10-bit values per five bytes (value k starts at bit
// 2k of byte k). Restrict: the byte input could otherwise alias the output.
inline void decompress10(std::int16_t* __restrict out, const std::uint8_t* __restrict in) {
  for (int j = 0; j < kN / 4; ++j) {
    for (int k = 0; k < 4; ++k) {
      const std::uint32_t pair = in[5 * j + k] | std::uint32_t{in[5 * j + k + 1]} << 8;
      const std::uint32_t value = (pair >> (2 * k)) & 0x3ff;
      out[4 * j + k] = static_cast<std::int16_t>((value * kQ + 512) >> 10);
    }
  }
}

void polyvec_decompress(PolyVec& v, const std::uint8_t in[kPolyVecCompressedBytes]) {
  for (int i = 0; i < kK; ++i) decompress10(v[i].coeffs, in + 320 * i);
}

void polyvec_ntt(PolyVec& v) {
  for (auto& p : v) ntt(p.coeffs);
}

void poly_inverse_ntt(Poly& p) { inverse_ntt(p.coeffs); }

void polyvec_inner_product(Poly& r, const PolyVec& a, const PolyVec& b) {
  const std::int16_t* const x[kK] = {a[0].coeffs, a[1].coeffs, a[2].coeffs};
  const std::int16_t* const y[kK] = {b[0].coeffs, b[1].coeffs, b[2].coeffs};
  inner_product_montgomery(r.coeffs, x, y, kK);
  poly_reduce(r);
}

}  // namespace orbanite::kyber
