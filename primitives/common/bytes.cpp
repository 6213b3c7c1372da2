#include "primitives/common/bytes.h"

#include <openssl/crypto.h>

namespace orbanite {

void secure_wipe(void* data, std::size_t size) {
  if (data != nullptr && size != 0) OPENSSL_cleanse(data, size);
}

}  // namespace orbanite
