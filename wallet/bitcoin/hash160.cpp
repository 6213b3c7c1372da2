/*
 * Hashes the input with SHA-256, then hashes that 32-byte digest with RIPEMD-160 to give 20 bytes;
 * a failure in the second step trips a precondition instead of returning an error.
 */
#include "wallet/bitcoin/hash160.h"

#include <openssl/evp.h>

#include <memory>

#include "primitives/common/hash.h"
#include "primitives/precondition.h"

namespace orbanite::bitcoin {
namespace {

struct MdDeleter {
  void operator()(EVP_MD* md) const { EVP_MD_free(md); }
};

// Fetched once per thread, like the digests of primitives/common/hash.h.
const EVP_MD* ripemd160() {
  thread_local std::unique_ptr<EVP_MD, MdDeleter> md(EVP_MD_fetch(nullptr, "RIPEMD160", nullptr));
  require(md != nullptr, "RIPEMD-160 unavailable in the OpenSSL default provider");
  // Borrowed pointer: the thread-local owner frees it when the thread ends, so callers must not.
  return md.get();
}

}  // namespace

Hash160 hash160(ByteView data) {
  const Sha256Digest inner = sha256(data);
  Hash160 out{};
  unsigned int out_size = 0;
  const int ok = EVP_Digest(inner.data(), inner.size(), out.data(), &out_size, ripemd160(), nullptr);
  require(ok == 1 && out_size == out.size(), "RIPEMD-160 failed");
  return out;
}

}  // namespace orbanite::bitcoin
