// Matrix and noise sampling over the four-way Keccak. Rejection sampling
// takes 16 candidates a register and moves the accepted ones to the front
// of each half with a shuffle looked up by the acceptance mask; the mask
// comes from public bytes only (the matrix seed), so the look-up is safe.
#include "primitives/kyber/avx2.h"

#if ORBANITE_KYBER_AVX2

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

#include "primitives/common/bytes.h"
#include "primitives/keccak/keccak.h"
#include "primitives/keccak/keccak_x4.h"
#include "primitives/kyber/avx2_ops.h"
#include "primitives/kyber/sampling.h"
#include "primitives/precondition.h"

namespace orbanite::kyber::avx2 {
namespace {

// For each 8-bit acceptance mask, the byte shuffle that packs the accepted lanes to the front and
// how many there are. The rows are 16-byte aligned because reject_uniform reads them with aligned
// loads.
struct CompactTable {
  alignas(16) std::uint8_t shuffle[256][16];  // accepted 16-bit lanes first
  std::uint8_t count[256];
};

constexpr CompactTable make_compact_table() {
  CompactTable table{};
  for (int mask = 0; mask < 256; ++mask) {
    int k = 0;
    for (int lane = 0; lane < 8; ++lane) {
      if ((mask >> lane) & 1) {
        // A 16-bit lane is moved as two bytes. Mask 0b00000101 accepts lanes 0 and 2, so its row
        // starts 0, 1, 4, 5 and its count is 2.
        table.shuffle[mask][2 * k] = static_cast<std::uint8_t>(2 * lane);
        table.shuffle[mask][2 * k + 1] = static_cast<std::uint8_t>(2 * lane + 1);
        ++k;
      }
    }
    // An index byte with its top bit set makes the shuffle write zero, so rejected values never
    // reach the output.
    for (int j = 2 * k; j < 16; ++j) table.shuffle[mask][j] = 0x80;
    table.count[mask] = static_cast<std::uint8_t>(k);
  }
  return table;
}

constexpr CompactTable kCompact = make_compact_table();

// Three SHAKE-128 blocks: 336 candidates, nearly always enough.
constexpr int kFirstBlocks = 3;

// Draws four matrix entries in lockstep, one per Keccak lane. All four messages have the same
// length, so one sponge state serves them all.
void sample_uniform_x4(Poly* const polys[4], const std::uint8_t rho[kSymBytes], const int rows[4], const int columns[4],
                       bool transposed) {
  std::uint8_t messages[4][kSymBytes + 2];
  const std::uint8_t* inputs[4];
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
  // The four streams advance together, so one short polynomial makes all of them squeeze another
  // block. Those already full ask for zero coefficients and stay unchanged. Each new block lands
  // at the front of its buffer, over bytes already consumed.
  while (!done) {
    xof.squeeze_blocks(outputs, 1);
    done = true;
    for (int k = 0; k < 4; ++k) {
      counts[k] += reject_uniform(polys[k]->coeffs + counts[k], kN - counts[k], buffers[k], keccak::kShake128Rate);
      done = done && counts[k] == kN;
    }
  }
}

// One entry on its own, for the entry left over after groups of four and for the redraw in
// generate_matrix_with. It starts its stream from the beginning, so it overwrites whatever a short
// first attempt left in p.
void sample_uniform(Poly& p, const std::uint8_t rho[kSymBytes], int row, int column, bool transposed) {
  keccak::Shake128 xof;
  xof.absorb(ByteView(rho, kSymBytes));
  std::uint8_t indices[2];
  matrix_indices(indices, row, column, transposed);
  xof.absorb(indices);
  std::uint8_t buffer[kFirstBlocks * keccak::kShake128Rate];
  xof.squeeze_blocks(buffer, kFirstBlocks);
  int count = reject_uniform(p.coeffs, kN, buffer, sizeof buffer);
  while (count < kN) {
    xof.squeeze_blocks(buffer, 1);
    count += reject_uniform(p.coeffs + count, kN - count, buffer, keccak::kShake128Rate);
  }
}

}  // namespace

// Gives the same coefficients in the same order as the portable version, 16 candidates at a time.
// The caller's array may receive zeros beyond the returned count, though never beyond wanted.
ORBANITE_TARGET_AVX2 int reject_uniform(std::int16_t* out, int wanted, const std::uint8_t* bytes, std::size_t length) {
  int count = 0;
  std::size_t pos = 0;
  const Vec bound = splat(kQ);
  // Each step reads 24 bytes and writes 16 lanes at most.
  while (count + 16 <= wanted && pos + 24 <= length) {
    const Vec v = unpack12(load_halves_within<12>(bytes + pos));
    // Candidates are below 4096, so the signed comparison is exact. Packing works within each
    // 128-bit half: lanes 0 to 7 become bytes 0 to 7, lanes 8 to 15 become bytes 16 to 23, and the
    // rest are zero. That is why the two masks sit at bits 0 and 16.
    const Vec accepted = _mm256_packs_epi16(_mm256_cmpgt_epi16(bound, v), _mm256_setzero_si256());
    const unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(accepted));
    const unsigned low = mask & 0xff, high = (mask >> 16) & 0xff;
    const __m128i low_shuffle = _mm_load_si128(reinterpret_cast<const __m128i*>(kCompact.shuffle[low]));
    const __m128i high_shuffle = _mm_load_si128(reinterpret_cast<const __m128i*>(kCompact.shuffle[high]));
    // Both stores write eight full lanes, but count moves on only by the accepted ones, so the
    // next store covers the zero tail. With 6 accepted below and 7 above, count goes 0, 6, 13. The
    // high half must be stored after count has taken in the low half, or it would overwrite
    // accepted values.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + count), _mm_shuffle_epi8(_mm256_castsi256_si128(v), low_shuffle));
    count += kCompact.count[low];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + count),
                     _mm_shuffle_epi8(_mm256_extracti128_si256(v, 1), high_shuffle));
    count += kCompact.count[high];
    pos += 24;
  }
  // The portable loop finishes when fewer than 16 slots or 24 bytes remain. Whole blocks leave no
  // bytes over in the vector loop (504 = 21 * 24, 168 = 7 * 24), so this mostly fills the last few
  // slots, from the exact byte where the vector loop stopped.
  return count + kyber::reject_uniform(out + count, wanted - count, bytes + pos, length - pos);
}

// Entries are numbered row by row: with kK = 3, entry 5 is row 1, column 2. Entries 0 to 3 and 4
// to 7 go through the four-way sponge and entry 8 goes alone.
void generate_matrix(std::array<PolyVec, kK>& a, const std::uint8_t rho[kSymBytes], bool transposed) {
  int entry = 0;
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
  for (; entry < kK * kK; ++entry) sample_uniform(a[entry / kK][entry % kK], rho, entry / kK, entry % kK, transposed);
  // Sampled values are NTT-domain coefficients in the portable order.
  for (auto& row : a)
    for (auto& p : row) transpose(p);
}

namespace {

// Lane 0 of the nine permutations: SHA3-256 of a message of at most nine
// blocks, one block absorbed before each permutation.
class HashLane {
 public:
  // Pads the message's last block ahead of time. The bound is strict because padding needs at
  // least one byte: a message of exactly 9 * 136 = 1,224 bytes would take a tenth block. The
  // object keeps only a view of the message and a pointer to hash, so both must outlive it.
  HashLane(ByteView message, std::uint8_t hash[kSymBytes]) : message_(message), hash_(hash) {
    require(message.size() < kK * kFirstBlocks * keccak::kSha3_256Rate, "message of nine SHA3-256 blocks at most");
    full_blocks_ = message.size() / keccak::kSha3_256Rate;
    const std::size_t rest = message.size() - full_blocks_ * keccak::kSha3_256Rate;
    if (rest > 0) std::memcpy(last_block_, message.data() + full_blocks_ * keccak::kSha3_256Rate, rest);
    // XOR rather than assignment, because with rest = 135 both padding marks fall on the same
    // byte, which must become 0x86.
    last_block_[rest] ^= 0x06;
    last_block_[keccak::kSha3_256Rate - 1] ^= 0x80;
  }
  // Absorbs into lane 0 by XOR, so that lane must be zero before t = 0 and be touched by nothing
  // else between calls. Once the padded block is in, later calls add nothing.
  void before(std::size_t t, std::uint64_t lanes[25][4]) const {
    if (t > full_blocks_) return;
    const std::uint8_t* block = t < full_blocks_ ? message_.data() + t * keccak::kSha3_256Rate : last_block_;
    for (std::size_t w = 0; w < keccak::kSha3_256Rate / 8; ++w) {
      std::uint64_t word;
      std::memcpy(&word, block + 8 * w, 8);
      lanes[w][0] ^= word;
    }
  }
  // The digest exists only right after the permutation of the padded block; the permutations that
  // follow scramble lane 0, so it is copied out here. A 1,184-byte message has 8 full blocks and
  // 96 bytes over, so its digest is ready after t = 8, the last permutation.
  void after(std::size_t t, const std::uint64_t lanes[25][4]) const {
    if (t != full_blocks_) return;
    for (std::size_t b = 0; b < kSymBytes; b += 8) std::memcpy(hash_ + b, &lanes[b / 8][0], 8);
  }

 private:
  ByteView message_;
  std::uint8_t* hash_;
  std::size_t full_blocks_;
  std::uint8_t last_block_[keccak::kSha3_256Rate] = {};
};

// Lane 0 of the nine permutations: up to nine noise polynomials, one
// SHAKE-256 block each.
class NoiseLane {
 public:
  // Lays out the single padded SHAKE-256 block shared by all the polynomials: seed, nonce, 0x1f,
  // zeros, and 0x80 in the last byte. Only the nonce byte changes, and before() sets it. The polys
  // array is not copied and must outlive the object.
  NoiseLane(Poly* const polys[], int count, const std::uint8_t seed[kSymBytes], std::uint8_t first_nonce)
      : polys_(polys), count_(static_cast<std::size_t>(count)), first_nonce_(first_nonce) {
    require(count >= 0 && count <= kK * kFirstBlocks, "nine noise polynomials at most");
    std::memcpy(block_, seed, kSymBytes);
    block_[kSymBytes + 1] = 0x1f;
    block_[keccak::kShake256Rate - 1] = 0x80;
  }
  ~NoiseLane() {
    secure_wipe(block_, sizeof block_);
    secure_wipe(stream_, sizeof stream_);
  }
  // Unlike HashLane, this overwrites all 25 words of lane 0, the capacity words with zero, because
  // each nonce starts a new hash and nothing of the previous one may carry over.
  void before(std::size_t t, std::uint64_t lanes[25][4]) {
    if (t >= count_) return;
    block_[kSymBytes] = static_cast<std::uint8_t>(first_nonce_ + t);
    for (std::size_t w = 0; w < 25; ++w) {
      std::uint64_t word = 0;
      if (w < keccak::kShake256Rate / 8) std::memcpy(&word, block_ + 8 * w, 8);
      lanes[w][0] = word;
    }
  }
  // Must follow the before() of the same t, while lane 0 still holds that nonce's output.
  void after(std::size_t t, const std::uint64_t lanes[25][4]) {
    if (t >= count_) return;
    for (std::size_t w = 0; w < sizeof stream_ / 8; ++w) std::memcpy(stream_ + 8 * w, &lanes[w][0], 8);
    avx2::poly_cbd2(*polys_[t], stream_);
  }

 private:
  Poly* const* polys_;
  std::size_t count_;
  std::uint8_t first_nonce_;
  std::uint8_t block_[keccak::kShake256Rate] = {};
  // 2 * 256 / 4 = 128 bytes, within the 136-byte rate, so a single permutation yields a whole
  // polynomial.
  std::uint8_t stream_[kEta * kN / 4];
};

// Words 0 to words - 1 of lanes 1 to 3 of a four-way state, each lane's in
// order at out[lane - 1]: four words a step through a 4 x 4 transpose.
ORBANITE_TARGET_AVX2 void store_lanes_1_to_3(const std::uint64_t lanes[25][4], std::size_t words,
                                             std::uint8_t* const out[3]) {
  std::size_t w = 0;
  for (; w + 4 <= words; w += 4) {
    const __m256i r0 = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes[w]));
    const __m256i r1 = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes[w + 1]));
    const __m256i r2 = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes[w + 2]));
    const __m256i r3 = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes[w + 3]));
    const __m256i low01 = _mm256_unpacklo_epi64(r0, r1), high01 = _mm256_unpackhi_epi64(r0, r1);
    const __m256i low23 = _mm256_unpacklo_epi64(r2, r3), high23 = _mm256_unpackhi_epi64(r2, r3);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[0] + 8 * w), _mm256_permute2x128_si256(high01, high23, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[1] + 8 * w), _mm256_permute2x128_si256(low01, low23, 0x31));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[2] + 8 * w), _mm256_permute2x128_si256(high01, high23, 0x31));
  }
  for (; w < words; ++w)
    for (int k = 0; k < 3; ++k) std::memcpy(out[k] + 8 * w, &lanes[w][k + 1], 8);
}

// The matrix in lanes 1 to 3 (row i drawn in permutations 3i to 3i + 2,
// column j in lane j + 1, three blocks an entry), and the side lane's work in
// lane 0: nine permutations. A row is finished (sampled and in the AVX2
// order) before the side lane's next step, so later steps may use it.
template <typename SideLane>
void generate_matrix_with(std::array<PolyVec, kK>& a, const std::uint8_t rho[kSymBytes], bool transposed,
                          SideLane& side) {
  constexpr std::size_t kXofRate = keccak::kShake128Rate;
  constexpr int kPermutations = kK * kFirstBlocks;
  alignas(32) std::uint64_t lanes[25][4] = {};
  std::uint64_t rho_words[kSymBytes / 8];
  std::memcpy(rho_words, rho, kSymBytes);
  std::uint8_t streams[kK][kFirstBlocks * kXofRate];

  for (int t = 0; t < kPermutations; ++t) {
    side.before(static_cast<std::size_t>(t), lanes);
    const int row = t / kFirstBlocks, block = t % kFirstBlocks;
    if (block == 0) {
      // The absorbed block of each entry: rho, the two indices, SHAKE
      // padding (words in little-endian order).
      for (int column = 0; column < kK; ++column) {
        std::uint8_t index_bytes[8] = {};
        matrix_indices(index_bytes, row, column, transposed);
        index_bytes[2] = 0x1f;
        std::uint64_t index_word;
        std::memcpy(&index_word, index_bytes, 8);
        for (std::size_t w = 0; w < 25; ++w) lanes[w][column + 1] = w < kSymBytes / 8 ? rho_words[w] : 0;
        lanes[kSymBytes / 8][column + 1] = index_word;
        lanes[kXofRate / 8 - 1][column + 1] ^= std::uint64_t{0x80} << 56;
      }
    }
    keccak::keccak_f1600_x4(lanes);
    std::uint8_t* const outs[kK] = {streams[0] + block * kXofRate, streams[1] + block * kXofRate,
                                    streams[2] + block * kXofRate};
    store_lanes_1_to_3(lanes, kXofRate / 8, outs);
    side.after(static_cast<std::size_t>(t), lanes);
    if (block == kFirstBlocks - 1) {
      for (int column = 0; column < kK; ++column) {
        // The rare entry that needs a fourth block is drawn again on its own
        // (the same stream, so the same coefficients).
        if (reject_uniform(a[row][column].coeffs, kN, streams[column], sizeof streams[column]) < kN) {
          sample_uniform(a[row][column], rho, row, column, transposed);
        }
        transpose(a[row][column]);
      }
    }
  }
  secure_wipe(lanes, sizeof lanes);  // lane 0 may hold noise
}

// SHA3-256 blocks of a message (public data), one lane: block `index` XORed
// into lane `lane` of a four-way state, or into a one-way state.
void absorb_sha3_256_block(ByteView message, std::size_t index, std::uint64_t* words, std::size_t stride) {
  const std::size_t full_blocks = message.size() / keccak::kSha3_256Rate;
  std::uint8_t block[keccak::kSha3_256Rate] = {};
  const std::uint8_t* source = message.data() + index * keccak::kSha3_256Rate;
  if (index < full_blocks) {
    std::memcpy(block, source, keccak::kSha3_256Rate);
  } else {
    const std::size_t rest = message.size() - full_blocks * keccak::kSha3_256Rate;
    if (rest > 0) std::memcpy(block, source, rest);
    block[rest] ^= 0x06;
    block[keccak::kSha3_256Rate - 1] ^= 0x80;
  }
  for (std::size_t w = 0; w < keccak::kSha3_256Rate / 8; ++w) {
    std::uint64_t word;
    std::memcpy(&word, block + 8 * w, 8);
    words[w * stride] ^= word;
  }
}

// Key generation's lane 0: the six noise polynomials in permutations 0 to 5,
// then, once rows 0 and 1 are finished and `first_rows` has written the
// public key's first 408 bytes, its first three SHA3-256 blocks.
class KeyGenerationLane {
 public:
  KeyGenerationLane(Poly* const noise[2 * kK], const std::uint8_t sigma[kSymBytes], const std::function<void()>& first_rows,
                    const std::uint8_t public_key[kCpaPublicKeyBytes], std::uint64_t hash_state[25])
      : noise_(noise, 2 * kK, sigma, 0), first_rows_(first_rows), public_key_(public_key), hash_state_(hash_state) {}

  void before(std::size_t t, std::uint64_t lanes[25][4]) {
    if (t < kHashStart) {
      noise_.before(t, lanes);
      return;
    }
    if (t == kHashStart) {
      first_rows_();
      for (std::size_t w = 0; w < 25; ++w) lanes[w][0] = 0;
    }
    absorb_sha3_256_block(ByteView(public_key_, kCpaPublicKeyBytes), t - kHashStart, &lanes[0][0], 4);
  }
  void after(std::size_t t, const std::uint64_t lanes[25][4]) {
    if (t < kHashStart) noise_.after(t, lanes);
    if (t == kK * kFirstBlocks - 1)
      for (std::size_t w = 0; w < 25; ++w) hash_state_[w] = lanes[w][0];
  }

 private:
  static constexpr std::size_t kHashStart = 2 * kK;
  NoiseLane noise_;
  const std::function<void()>& first_rows_;
  const std::uint8_t* public_key_;
  std::uint64_t* hash_state_;
};

}  // namespace

// The hash costs no permutations of its own: it rides in the lane the three matrix rows leave
// free. The message must be under nine SHA3-256 blocks, as HashLane requires.
void generate_matrix_and_hash(std::array<PolyVec, kK>& a, const std::uint8_t rho[kSymBytes], bool transposed,
                              ByteView message, std::uint8_t hash[kSymBytes]) {
  HashLane side(message, hash);
  generate_matrix_with(a, rho, transposed, side);
}

// As above, with the free lane producing noise under consecutive nonces from first_nonce. The side
// object wipes its seed copy and last stream when it goes out of scope here.
void generate_matrix_and_noise(std::array<PolyVec, kK>& a, const std::uint8_t rho[kSymBytes], bool transposed,
                               Poly* const polys[], int count, const std::uint8_t seed[kSymBytes],
                               std::uint8_t first_nonce) {
  NoiseLane side(polys, count, seed, first_nonce);
  generate_matrix_with(a, rho, transposed, side);
}

void generate_key_generation_samples(std::array<PolyVec, kK>& a, const std::uint8_t rho[kSymBytes],
                                     Poly* const noise[2 * kK], const std::uint8_t sigma[kSymBytes],
                                     const std::function<void()>& first_rows,
                                     const std::uint8_t public_key[kCpaPublicKeyBytes], std::uint64_t hash_state[25]) {
  KeyGenerationLane side(noise, sigma, first_rows, public_key, hash_state);
  generate_matrix_with(a, rho, false, side);
}

void finish_public_key_hash(std::uint64_t hash_state[25], const std::uint8_t public_key[kCpaPublicKeyBytes],
                            std::uint8_t hash[kSymBytes]) {
  const ByteView message(public_key, kCpaPublicKeyBytes);
  constexpr std::size_t kBlocks = kCpaPublicKeyBytes / keccak::kSha3_256Rate + 1;
  for (std::size_t index = kK; index < kBlocks; ++index) {
    absorb_sha3_256_block(message, index, hash_state, 1);
    keccak::keccak_f1600(hash_state);
  }
  for (std::size_t b = 0; b < kSymBytes; b += 8) std::memcpy(hash + b, &hash_state[b / 8], 8);
}

void sample_noise(Poly* const polys[], int count, const std::uint8_t seed[kSymBytes], std::uint8_t first_nonce) {
  // Batches of four; a short last batch fills the spare streams with
  // repeated inputs and drops their output.
  for (int done = 0; done < count;) {
    const int batch = std::min(4, count - done);
    std::uint8_t messages[4][kSymBytes + 1];
    const std::uint8_t* inputs[4];
    std::uint8_t buffers[4][keccak::kShake256Rate];
    std::uint8_t* outputs[4];
    for (int k = 0; k < 4; ++k) {
      std::memcpy(messages[k], seed, kSymBytes);
      // Spare streams repeat the batch's last nonce. For count = 6 the second batch uses
      // first_nonce + 4, + 5, + 5, + 5, and only its first two outputs are used.
      messages[k][kSymBytes] = static_cast<std::uint8_t>(first_nonce + done + std::min(k, batch - 1));
      inputs[k] = messages[k];
      outputs[k] = buffers[k];
    }
    {
      keccak::ShakeX4 prf(keccak::kShake256Rate, inputs, kSymBytes + 1);
      prf.squeeze_blocks(outputs, 1);
    }
    for (int k = 0; k < batch; ++k) avx2::poly_cbd2(*polys[done + k], buffers[k]);
    secure_wipe(buffers, sizeof buffers);
    secure_wipe(messages, sizeof messages);
    done += batch;
  }
}

}  // namespace orbanite::kyber::avx2

#endif
