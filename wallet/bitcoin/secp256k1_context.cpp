#include "wallet/bitcoin/secp256k1_context.h"

#include <memory>

#include "primitives/common/random.h"
#include "primitives/precondition.h"

namespace orbanite::bitcoin {
namespace {

struct ContextDeleter {
  void operator()(secp256k1_context* context) const { secp256k1_context_destroy(context); }
};

std::unique_ptr<secp256k1_context, ContextDeleter> make_context() {
  std::unique_ptr<secp256k1_context, ContextDeleter> context(secp256k1_context_create(SECP256K1_CONTEXT_NONE));
  require(context != nullptr, "secp256k1 context creation failed");
  // Blinding against side channels; a failed randomisation only loses that.
  SecretBytes blinding = random_secret(32);
  if (secp256k1_context_randomize(context.get(), blinding.data()) != 1) {
    // Keep the unblinded context: results are the same, only slower to attack.
  }
  return context;
}

}  // namespace

secp256k1_context* secp256k1_thread_context() {
  thread_local std::unique_ptr<secp256k1_context, ContextDeleter> context = make_context();
  return context.get();
}

}  // namespace orbanite::bitcoin
