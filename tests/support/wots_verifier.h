// A WOTS verifier for tests only (the wallet never verifies): it checks a
// signature by the scheme's invariant, each signature value advanced to the
// chain end reproduces the key digest, hashing through OpenSSL rather than
// the signer's own code.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "primitives/common/hash.h"

namespace orbanite::testing {

bool wots_signature_verifies(const std::vector<std::string>& signature, std::string_view public_key_text,
                             const Sha512Digest& digest);

}  // namespace orbanite::testing
