/*
 * Encrypts and decrypts with AES-256-GCM through OpenSSL's EVP calls, keeping nonce, ciphertext
 * and tag in a single buffer. Sealing sizes that buffer up front and writes each part in place;
 * opening cuts it at fixed offsets and returns plaintext only once the tag has matched. The peek
 * decrypts a prefix and leaves the tag unread. Each operation makes its own context, and the one
 * thing kept between calls is a fetched cipher per thread. A failure comes back as nullopt,
 * without its cause.
 */
#include "primitives/aead/aes_gcm.h"

#include <openssl/evp.h>

#include <algorithm>
#include <climits>
#include <memory>

#include "primitives/common/random.h"

namespace orbanite {
namespace {

// Freeing the context also clears the expanded key schedule.
struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

// EVP lengths are int, so a size that passes here can be cast without loss. The 64 bytes held back
// leave room for the 28 bytes of nonce and tag.
bool fits_int(std::size_t size) { return size <= static_cast<std::size_t>(INT_MAX) - 64; }

// The cipher fetched once per thread: the implicit fetch behind
// EVP_aes_256_gcm() looks the algorithm up under a lock shared by every
// thread, which the parallel chain scan would queue on.
struct CipherFree {
  void operator()(EVP_CIPHER* cipher) const { EVP_CIPHER_free(cipher); }
};
// The thread keeps ownership: callers must not free the pointer or use it after the thread ends.
// If the fetch fails, OpenSSL's built-in cipher object is used instead.
const EVP_CIPHER* gcm_cipher() {
  thread_local const std::unique_ptr<EVP_CIPHER, CipherFree> cipher(EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr));
  return cipher ? cipher.get() : EVP_aes_256_gcm();
}

}  // namespace

std::optional<Bytes> aes256gcm_seal(ByteView key, ByteView nonce, ByteView plaintext) {
  if (key.size() != kAesKeyBytes || nonce.size() != kGcmNonceBytes || !fits_int(plaintext.size())) return std::nullopt;
  CipherContext ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return std::nullopt;
  Bytes payload(kGcmNonceBytes + plaintext.size() + kGcmTagBytes);
  std::copy(nonce.begin(), nonce.end(), payload.begin());
  int written = 0;
  int final_written = 0;
  std::uint8_t* ciphertext = payload.data() + kGcmNonceBytes;
  // The && chain stops at the first failing step, and the order matters: the tag exists only after
  // the final call. GCM adds no padding, so the ciphertext must be exactly as long as the
  // plaintext.
  const bool ok =
      EVP_EncryptInit_ex(ctx.get(), gcm_cipher(), nullptr, key.data(), nonce.data()) == 1 &&
      EVP_EncryptUpdate(ctx.get(), ciphertext, &written, plaintext.data(), static_cast<int>(plaintext.size())) == 1 &&
      EVP_EncryptFinal_ex(ctx.get(), ciphertext + written, &final_written) == 1 &&
      static_cast<std::size_t>(written + final_written) == plaintext.size() &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kGcmTagBytes, ciphertext + plaintext.size()) == 1;
  if (!ok) return std::nullopt;
  return payload;
}

// GCM must not see the same nonce twice under one key: a repeat exposes how the two plaintexts
// differ and undermines the tags. Hence a new draw for each call.
std::optional<Bytes> aes256gcm_seal_random_nonce(ByteView key, ByteView plaintext) {
  std::uint8_t nonce[kGcmNonceBytes];
  random_fill(nonce);
  return aes256gcm_seal(key, nonce, plaintext);
}

std::optional<SecretBytes> aes256gcm_open(ByteView key, ByteView payload) {
  if (key.size() != kAesKeyBytes || payload.size() < kGcmNonceBytes + kGcmTagBytes || !fits_int(payload.size()))
    return std::nullopt;
  // The length check above keeps this subtraction from wrapping. A 100-byte payload has 72 bytes
  // of ciphertext, at offsets 12 to 83, with the tag at 84 to 99; a 28-byte payload has none.
  const std::size_t ciphertext_size = payload.size() - kGcmNonceBytes - kGcmTagBytes;
  const std::uint8_t* nonce = payload.data();
  const std::uint8_t* ciphertext = payload.data() + kGcmNonceBytes;
  // The tag control takes a non-const pointer; copy the tag out of the payload.
  std::uint8_t tag[kGcmTagBytes];
  std::copy(ciphertext + ciphertext_size, ciphertext + ciphertext_size + kGcmTagBytes, tag);
  CipherContext ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return std::nullopt;
  SecretBytes plaintext(ciphertext_size);
  int written = 0;
  int final_written = 0;
  // The final call compares the tag, so the tag must be set before it. The update has already
  // written unverified plaintext by then, which is why the buffer is not returned when a step
  // fails.
  const bool ok =
      EVP_DecryptInit_ex(ctx.get(), gcm_cipher(), nullptr, key.data(), nonce) == 1 &&
      EVP_DecryptUpdate(ctx.get(), plaintext.data(), &written, ciphertext, static_cast<int>(ciphertext_size)) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kGcmTagBytes, tag) == 1 &&
      EVP_DecryptFinal_ex(ctx.get(), plaintext.data() + written, &final_written) == 1;
  if (!ok) return std::nullopt;
  return plaintext;
}

std::optional<SecretBytes> aes256gcm_peek_prefix(ByteView key, ByteView payload, std::size_t count) {
  if (key.size() != kAesKeyBytes || payload.size() < kGcmNonceBytes + kGcmTagBytes || !fits_int(payload.size()))
    return std::nullopt;
  const std::size_t ciphertext_size = payload.size() - kGcmNonceBytes - kGcmTagBytes;
  // GCM encrypts in counter mode, so the first bytes decrypt without the ones after them. The cost
  // follows count, not the payload's length.
  const std::size_t size = std::min(count, ciphertext_size);
  CipherContext ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return std::nullopt;
  SecretBytes plaintext(size);
  int written = 0;
  const bool ok = EVP_DecryptInit_ex(ctx.get(), gcm_cipher(), nullptr, key.data(), payload.data()) == 1 &&
                  EVP_DecryptUpdate(ctx.get(), plaintext.data(), &written, payload.data() + kGcmNonceBytes,
                                    static_cast<int>(size)) == 1 &&
                  static_cast<std::size_t>(written) == size;
  if (!ok) return std::nullopt;
  return plaintext;
}

}  // namespace orbanite
