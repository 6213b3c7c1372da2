#include "primitives/kyber/sampling.h"

#include <algorithm>
#include <cstring>

#include "primitives/common/bytes.h"
#include "primitives/keccak/keccak.h"
#include "primitives/keccak/keccak_x4.h"

namespace orbanite::kyber {
namespace {

// Accepts 12-bit candidates below q; returns how many coefficients it filled.
// The branches depend on public bytes only (the matrix seed is public).
int reject_uniform(std::int16_t* out, int wanted, const std::uint8_t* bytes, std::size_t length) {
  int count = 0;
  for (std::size_t pos = 0; count < wanted && pos + 3 <= length; pos += 3) {
    const std::uint16_t v0 = static_cast<std::uint16_t>((bytes[pos] | (bytes[pos + 1] << 8)) & 0xfff);
    const std::uint16_t v1 = static_cast<std::uint16_t>((bytes[pos + 1] >> 4) | (bytes[pos + 2] << 4));
    if (v0 < kQ) out[count++] = static_cast<std::int16_t>(v0);
    if (count < wanted && v1 < kQ) out[count++] = static_cast<std::int16_t>(v1);
  }
  return count;
}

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

// The index bytes absorbed after rho for entry (i, j).
inline void matrix_indices(std::uint8_t out[2], int i, int j, bool transposed) {
  out[0] = static_cast<std::uint8_t>(transposed ? i : j);
  out[1] = static_cast<std::uint8_t>(transposed ? j : i);
}

#if ORBANITE_KECCAK_X4
// Four entries at once; the streams are the same as one at a time.
void sample_uniform_x4(Poly* const polys[4], const std::uint8_t rho[kSymBytes], const int rows[4], const int columns[4],
                       bool transposed) {
  std::uint8_t messages[4][kSymBytes + 2];
  const std::uint8_t* inputs[4];
  constexpr int kFirstBlocks = 3;
  std::uint8_t buffers[4][kFirstBlocks * keccak::kShake128Rate];
  std::uint8_t* outputs[4];
  for (int k = 0; k < 4; ++k) {
    std::memcpy(messages[k], rho, kSymBytes);
    matrix_indices(messages[k] + kSymBytes, rows[k], columns[k], transposed);
    inputs[k] = messages[k];
    outputs[k] = buffers[k];
  }
  keccak::ShakeX4 xof(keccak::kShake128Rate, inputs, kSymBytes + 2);
  xof.squeeze_blocks(outputs, kFirstBlocks);
  int counts[4];
  bool done = true;
  for (int k = 0; k < 4; ++k) {
    counts[k] = reject_uniform(polys[k]->coeffs, kN, buffers[k], sizeof buffers[k]);
    done = done && counts[k] == kN;
  }
  while (!done) {
    xof.squeeze_blocks(outputs, 1);
    done = true;
    for (int k = 0; k < 4; ++k) {
      counts[k] += reject_uniform(polys[k]->coeffs + counts[k], kN - counts[k], buffers[k], keccak::kShake128Rate);
      done = done && counts[k] == kN;
    }
  }
}
#endif

}  // namespace

void generate_matrix(PolyMatrix& a, const std::uint8_t rho[kSymBytes], bool transposed, Backend backend) {
  int entry = 0;
#if ORBANITE_KECCAK_X4
  if (backend == Backend::kAvx2) {
    for (; entry + 4 <= kK * kK; entry += 4) {
      Poly* polys[4];
      int rows[4], columns[4];
      for (int k = 0; k < 4; ++k) {
        rows[k] = (entry + k) / kK;
        columns[k] = (entry + k) % kK;
        polys[k] = &a[rows[k]][columns[k]];
      }
      sample_uniform_x4(polys, rho, rows, columns, transposed);
    }
  }
#endif
  for (; entry < kK * kK; ++entry) {
    const int i = entry / kK, j = entry % kK;
    std::uint8_t indices[2];
    matrix_indices(indices, i, j, transposed);
    sample_uniform(a[i][j], rho, indices[0], indices[1]);
  }
}

void sample_noise(Poly& p, const std::uint8_t seed[kSymBytes], std::uint8_t nonce) {
  std::uint8_t input[kSymBytes + 1];
  for (std::size_t i = 0; i < kSymBytes; ++i) input[i] = seed[i];
  input[kSymBytes] = nonce;
  std::uint8_t buffer[kEta * kN / 4];
  keccak::shake256(buffer, input);
  poly_cbd2(p, buffer);
  secure_wipe(buffer, sizeof buffer);
  secure_wipe(input, sizeof input);
}

void sample_noise_batch(Poly* const polys[], int count, const std::uint8_t seed[kSymBytes], std::uint8_t first_nonce,
                        Backend backend) {
  int done = 0;
#if ORBANITE_KECCAK_X4
  if (backend == Backend::kAvx2) {
    // Batches of four; a short last batch of two or three fills the spare
    // streams with repeated inputs and drops their output.
    while (count - done >= 2) {
      const int batch = std::min(4, count - done);
      std::uint8_t messages[4][kSymBytes + 1];
      const std::uint8_t* inputs[4];
      std::uint8_t buffers[4][keccak::kShake256Rate];
      std::uint8_t* outputs[4];
      for (int k = 0; k < 4; ++k) {
        std::memcpy(messages[k], seed, kSymBytes);
        messages[k][kSymBytes] = static_cast<std::uint8_t>(first_nonce + done + std::min(k, batch - 1));
        inputs[k] = messages[k];
        outputs[k] = buffers[k];
      }
      {
        keccak::ShakeX4 prf(keccak::kShake256Rate, inputs, kSymBytes + 1);
        prf.squeeze_blocks(outputs, 1);
      }
      for (int k = 0; k < batch; ++k) poly_cbd2(*polys[done + k], buffers[k]);
      secure_wipe(buffers, sizeof buffers);
      secure_wipe(messages, sizeof messages);
      done += batch;
    }
  }
#endif
  for (; done < count; ++done) sample_noise(*polys[done], seed, static_cast<std::uint8_t>(first_nonce + done));
}

}  // namespace orbanite::kyber
