// AES-256-GCM in the one payload layout used by outputs, the onion layer and
// the vault: the 12-byte nonce first, then the ciphertext, then the 16-byte
// tag. No associated data. Every length is checked before OpenSSL is called.
#pragma once

#include <optional>

#include "primitives/common/bytes.h"

namespace orbanite {

inline constexpr std::size_t kAesKeyBytes = 32;
inline constexpr std::size_t kGcmNonceBytes = 12;
inline constexpr std::size_t kGcmTagBytes = 16;

// nonce ‖ ciphertext ‖ tag; nullopt when the key is not 32 bytes, the nonce
// not 12 bytes, or the cipher fails.
std::optional<Bytes> aes256gcm_seal(ByteView key, ByteView nonce, ByteView plaintext);
// The same with a fresh random nonce.
std::optional<Bytes> aes256gcm_seal_random_nonce(ByteView key, ByteView plaintext);

// The plaintext of nonce ‖ ciphertext ‖ tag; nullopt when the key is not 32
// bytes, the payload is shorter than nonce and tag, or the tag does not match.
std::optional<SecretBytes> aes256gcm_open(ByteView key, ByteView payload);

// The first `count` plaintext bytes of nonce ‖ ciphertext ‖ tag (fewer when
// the ciphertext is shorter), NOT authenticated. Only for turning away, before
// the full open, a payload whose plaintext could not be accepted anyway (the
// chain scan's UTF-8 test); never for reading data. Same length rules as
// aes256gcm_open.
std::optional<SecretBytes> aes256gcm_peek_prefix(ByteView key, ByteView payload, std::size_t count);

}  // namespace orbanite
