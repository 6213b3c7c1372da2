#include "wallet/vault/master_seed.h"

#include <openssl/evp.h>

#include <memory>

#include "primitives/network_constants.h"
#include "primitives/precondition.h"

namespace orbanite::vault {
namespace {

struct MdDeleter {
  void operator()(EVP_MD* md) const { EVP_MD_free(md); }
};
// Freeing the context clears its state, which held the seed text.
struct MdCtxDeleter {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

}  // namespace

SecretBytes derive_master_seed(std::string_view password, std::string_view phrase) {
  SecretString seed_text;
  seed_text.mutable_str().reserve(network::kSeedTextPrefix.size() + password.size() + 1 + phrase.size());
  seed_text.mutable_str().append(network::kSeedTextPrefix).append(password).append(":").append(phrase);

  const std::unique_ptr<EVP_MD, MdDeleter> md(EVP_MD_fetch(nullptr, "SHA2-512", nullptr));
  const std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(EVP_MD_CTX_new());
  require(md != nullptr && ctx != nullptr, "SHA-512 unavailable");

  SecretBytes seed(kMasterSeedBytes);
  unsigned int length = 0;
  bool ok = EVP_DigestInit_ex2(ctx.get(), md.get(), nullptr) == 1 &&
            EVP_DigestUpdate(ctx.get(), seed_text.str().data(), seed_text.size()) == 1 &&
            EVP_DigestFinal_ex(ctx.get(), seed.data(), &length) == 1 && length == kMasterSeedBytes;
  // Hashing the buffer into itself is safe: the input is consumed by the
  // update before the final step writes the digest.
  for (int round = 0; ok && round < kMasterSeedRehashes; ++round) {
    ok = EVP_DigestInit_ex2(ctx.get(), md.get(), nullptr) == 1 &&
         EVP_DigestUpdate(ctx.get(), seed.data(), seed.size()) == 1 &&
         EVP_DigestFinal_ex(ctx.get(), seed.data(), &length) == 1 && length == kMasterSeedBytes;
  }
  require(ok, "SHA-512 failed");
  return seed;
}

}  // namespace orbanite::vault
