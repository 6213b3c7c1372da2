/*
 * Wraps the one OpenSSL start-up call, whose status 1 means success.
 */
#include "primitives/common/crypto_library.h"

#include <openssl/crypto.h>

namespace orbanite {

bool init_crypto_library() { return OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1; }

}  // namespace orbanite
