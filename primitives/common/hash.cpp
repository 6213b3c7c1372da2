/*
 * Computes SHA-256 and SHA-512 through OpenSSL's EVP interface, in one call or piece by piece.
 * One-shot calls use a thread_local context that is initialised again for each hash, so nothing
 * carries over from the one before and no lock is needed. The stream classes own a context each
 * and borrow only the fetched algorithm from the constructing thread. A failing OpenSSL step goes
 * to require, not to a returned error.
 */
#include "primitives/common/hash.h"

#include <openssl/evp.h>

#include "primitives/precondition.h"

namespace orbanite {
namespace {

// A digest fetched once per thread, with one context reused for every hash.
class ThreadDigest {
 public:
  explicit ThreadDigest(const char* name) : md_(EVP_MD_fetch(nullptr, name, nullptr)), ctx_(EVP_MD_CTX_new()) {
    require(md_ != nullptr && ctx_ != nullptr, "digest unavailable");
  }
  ~ThreadDigest() {
    EVP_MD_CTX_free(ctx_);
    EVP_MD_free(md_);
  }
  template <std::size_t N>
  std::array<std::uint8_t, N> digest(std::initializer_list<ByteView> pieces) {
    std::array<std::uint8_t, N> out{};
    unsigned int length = 0;
    bool ok = EVP_DigestInit_ex2(ctx_, md_, nullptr) == 1;
    // After a failed step the short circuit skips the rest, and the one check below reports it.
    for (ByteView piece : pieces) ok = ok && EVP_DigestUpdate(ctx_, piece.data(), piece.size()) == 1;
    // The template argument must match the algorithm: 32 for SHA2-256, 64 for SHA2-512.
    ok = ok && EVP_DigestFinal_ex(ctx_, out.data(), &length) == 1 && length == N;
    require(ok, "digest failed");
    return out;
  }
  EVP_MD* md() const { return md_; }

 private:
  EVP_MD* md_;
  EVP_MD_CTX* ctx_;
};

ThreadDigest& thread_sha256() {
  thread_local ThreadDigest digest("SHA2-256");
  return digest;
}
ThreadDigest& thread_sha512() {
  thread_local ThreadDigest digest("SHA2-512");
  return digest;
}

}  // namespace

Sha256Digest sha256(ByteView message) { return thread_sha256().digest<32>({message}); }
Sha512Digest sha512(ByteView message) { return thread_sha512().digest<64>({message}); }
Sha256Digest sha256(std::initializer_list<ByteView> pieces) { return thread_sha256().digest<32>(pieces); }
Sha512Digest sha512(std::initializer_list<ByteView> pieces) { return thread_sha512().digest<64>(pieces); }

struct Sha256Stream::Context {
  EVP_MD_CTX* ctx;
};

Sha256Stream::Sha256Stream() : context_(new Context{EVP_MD_CTX_new()}) {
  require(context_->ctx != nullptr && EVP_DigestInit_ex2(context_->ctx, thread_sha256().md(), nullptr) == 1,
          "digest failed");
}
Sha256Stream::~Sha256Stream() {
  EVP_MD_CTX_free(context_->ctx);
  delete context_;
}
// The digest depends on the joined bytes alone, not on where the pieces are cut.
void Sha256Stream::update(ByteView piece) {
  require(EVP_DigestUpdate(context_->ctx, piece.data(), piece.size()) == 1, "digest failed");
}
Sha256Digest Sha256Stream::finish() {
  Sha256Digest out{};
  unsigned int length = 0;
  // The final step closes the context: no update or second finish may follow.
  require(EVP_DigestFinal_ex(context_->ctx, out.data(), &length) == 1 && length == 32, "digest failed");
  return out;
}

struct Sha512Stream::Context {
  EVP_MD_CTX* ctx;
};

Sha512Stream::Sha512Stream() : context_(new Context{EVP_MD_CTX_new()}) {
  require(context_->ctx != nullptr && EVP_DigestInit_ex2(context_->ctx, thread_sha512().md(), nullptr) == 1,
          "digest failed");
}
Sha512Stream::~Sha512Stream() {
  EVP_MD_CTX_free(context_->ctx);
  delete context_;
}
void Sha512Stream::update(ByteView piece) {
  require(EVP_DigestUpdate(context_->ctx, piece.data(), piece.size()) == 1, "digest failed");
}
Sha512Digest Sha512Stream::finish() {
  Sha512Digest out{};
  unsigned int length = 0;
  require(EVP_DigestFinal_ex(context_->ctx, out.data(), &length) == 1 && length == 64, "digest failed");
  return out;
}

}  // namespace orbanite
