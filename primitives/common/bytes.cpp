#include "primitives/common/bytes.h"

#include <openssl/crypto.h>

namespace orbanite {

void secure_wipe(void* data, std::size_t size) noexcept {
  if (data != nullptr && size != 0) OPENSSL_cleanse(data, size);
}

void secure_wipe(std::string& text) noexcept {
  // The terminating position is part of the storage too.
  secure_wipe(text.data(), text.capacity() + 1);
  text.clear();
}

}  // namespace orbanite
