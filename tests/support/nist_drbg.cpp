/*
 * Yields a reproducible byte stream by encrypting a running counter with AES-256. The key and
 * counter start at zero, the seed is mixed in through update(), and each generate() ends by
 * replacing both, so one call for 32 bytes gives a different stream from two calls for 16.
 */
#include "tests/support/nist_drbg.h"

#include <openssl/evp.h>

#include <algorithm>
#include <stdexcept>

namespace orbanite::testing {

NistDrbg::NistDrbg(ByteView seed) {
  if (seed.size() != 48) throw std::invalid_argument("NIST DRBG seed must be 48 bytes");
  update(seed.data());
}

void NistDrbg::increment_counter() {
  // The counter is big-endian: the carry moves from byte 15 towards byte 0, so an ending of 00 ff
  // becomes 01 00.
  for (int j = 15; j >= 0; --j) {
    if (++counter_[j] != 0) break;
  }
}

void NistDrbg::encrypt_counter(std::uint8_t out[16]) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int written = 0;
  if (!ctx || EVP_EncryptInit_ex(ctx, EVP_aes_256_ecb(), nullptr, key_, nullptr) != 1 ||
      EVP_CIPHER_CTX_set_padding(ctx, 0) != 1 || EVP_EncryptUpdate(ctx, out, &written, counter_, 16) != 1 ||
      written != 16) {
    EVP_CIPHER_CTX_free(ctx);
    throw std::runtime_error("AES-256-ECB failed");
  }
  EVP_CIPHER_CTX_free(ctx);
}

void NistDrbg::update(const std::uint8_t* provided) {
  std::uint8_t temp[48];
  for (int i = 0; i < 3; ++i) {
    increment_counter();
    encrypt_counter(temp + 16 * i);
  }
  if (provided) {
    for (int i = 0; i < 48; ++i) temp[i] ^= provided[i];
  }
  // The state is replaced after all three blocks are made, because encrypt_counter() reads both
  // fields.
  std::copy(temp, temp + 32, key_);
  std::copy(temp + 32, temp + 48, counter_);
}

void NistDrbg::generate(std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    increment_counter();
    std::uint8_t block[16];
    encrypt_counter(block);
    // A request for 40 bytes takes 16, 16 and 8; the rest of the last block is dropped, not kept
    // for the next call.
    const std::size_t n = std::min<std::size_t>(16, out.size() - done);
    std::copy(block, block + n, out.data() + done);
    done += n;
  }
  update(nullptr);
}

Bytes NistDrbg::generate(std::size_t count) {
  Bytes out(count);
  generate(std::span<std::uint8_t>(out));
  return out;
}

}  // namespace orbanite::testing
