// One libsecp256k1 context per thread, randomised at creation, for every
// operation on secret keys (public-key creation, tweaks, signing).
#pragma once

#include <secp256k1.h>

namespace orbanite::bitcoin {

secp256k1_context* secp256k1_thread_context();

}  // namespace orbanite::bitcoin
