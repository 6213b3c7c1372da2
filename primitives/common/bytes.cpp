#include "primitives/common/bytes.h"

#include <openssl/crypto.h>

#if defined(__GLIBC__)
#include <string.h>
#endif

namespace orbanite {

void secure_wipe(void* data, std::size_t size) noexcept {
  if (data == nullptr || size == 0) return;
#if defined(__GLIBC__)
  // The C library's wide stores, kept by the compiler; OpenSSL's loop stores
  // eight bytes at a time, which the key generation and the writers felt.
  explicit_bzero(data, size);
#else
  OPENSSL_cleanse(data, size);
#endif
}

void secure_wipe(std::string& text) noexcept {
  // The terminating position is part of the storage too.
  secure_wipe(text.data(), text.capacity() + 1);
  text.clear();
}

}  // namespace orbanite
