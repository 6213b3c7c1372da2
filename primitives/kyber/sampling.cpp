/*
 * Turns seeds into polynomials: a public seed becomes the matrix, a secret one the noise.
 * generate_matrix gives each entry its own SHAKE-128 stream, which sample_uniform feeds through
 * reject_uniform until kN coefficients are filled. sample_noise needs no such loop, since
 * poly_cbd2 takes a fixed number of bytes.
 */
#include "primitives/kyber/sampling.h"

#include "primitives/common/bytes.h"
#include "primitives/keccak/keccak.h"

namespace orbanite::kyber {
namespace {

void sample_uniform(Poly& p, const std::uint8_t rho[kSymBytes], std::uint8_t x, std::uint8_t y) {
  keccak::Shake128 xof;
  xof.absorb(ByteView(rho, kSymBytes));
  const std::uint8_t indices[2] = {x, y};
  xof.absorb(indices);
  // Three blocks (504 bytes, 336 candidates) nearly always suffice; the rate
  // is a multiple of 3, so no candidate straddles two squeezes.
  constexpr int kFirstBlocks = 3;
  std::uint8_t buffer[kFirstBlocks * keccak::kShake128Rate];
  xof.squeeze_blocks(buffer, kFirstBlocks);
  int count = reject_uniform(p.coeffs, kN, buffer, sizeof buffer);
  while (count < kN) {
    xof.squeeze_blocks(buffer, 1);
    count += reject_uniform(p.coeffs + count, kN - count, buffer, keccak::kShake128Rate);
  }
}

}  // namespace

// The branches depend on public bytes only (the matrix seed is public).
int reject_uniform(std::int16_t* out, int wanted, const std::uint8_t* bytes, std::size_t length) {
  int count = 0;
  for (std::size_t pos = 0; count < wanted && pos + 3 <= length; pos += 3) {
    // Two little-endian 12-bit values share the middle byte. Bytes 0x01, 0xD2, 0x03 give v0 =
    // 0x201 = 513 and v1 = 0x03D = 61, both below 3329 and so accepted.
    const std::uint16_t v0 = static_cast<std::uint16_t>((bytes[pos] | (bytes[pos + 1] << 8)) & 0xfff);
    const std::uint16_t v1 = static_cast<std::uint16_t>((bytes[pos + 1] >> 4) | (bytes[pos + 2] << 4));
    if (v0 < kQ) out[count++] = static_cast<std::int16_t>(v0);
    // v0 may just have filled the last wanted slot; without the second count test v1 would be
    // written past the end of out.
    if (count < wanted && v1 < kQ) out[count++] = static_cast<std::int16_t>(v1);
  }
  return count;
}

void generate_matrix(PolyMatrix& a, const std::uint8_t rho[kSymBytes], bool transposed) {
  for (int i = 0; i < kK; ++i) {
    for (int j = 0; j < kK; ++j) {
      std::uint8_t indices[2];
      matrix_indices(indices, i, j, transposed);
      sample_uniform(a[i][j], rho, indices[0], indices[1]);
    }
  }
}

void sample_noise(Poly& p, const std::uint8_t seed[kSymBytes], std::uint8_t nonce) {
  std::uint8_t input[kSymBytes + 1];
  for (std::size_t i = 0; i < kSymBytes; ++i) input[i] = seed[i];
  input[kSymBytes] = nonce;
  std::uint8_t buffer[kEta * kN / 4];
  keccak::shake256(buffer, input);
  poly_cbd2(p, buffer);
  // The stream and the seed copy both determine the secret noise, so neither is left on the stack.
  secure_wipe(buffer, sizeof buffer);
  secure_wipe(input, sizeof input);
}

}  // namespace orbanite::kyber
