// The vault file "{wallet}.vault": a 16-byte salt, a 12-byte nonce, then the
// AES-256-GCM ciphertext and tag of the WalletKeys JSON. The key is
// PBKDF2-HMAC-SHA256 of the password with the salt, 100,000 iterations. No
// version, no magic number: the layout and the count are the format.
//
// Every function takes the wallet name its task started with; none reads the
// current wallet again. Failure texts are the user's French lines.
#pragma once

#include <string_view>

#include "primitives/common/bytes.h"
#include "primitives/common/result.h"
#include "primitives/records/wallet_records.h"

namespace orbanite::vault {

inline constexpr std::size_t kVaultSaltBytes = 16;
inline constexpr std::size_t kVaultNonceBytes = 12;
inline constexpr std::size_t kVaultHeaderBytes = kVaultSaltBytes + kVaultNonceBytes;
inline constexpr int kVaultKdfIterations = 100000;

// PBKDF2-HMAC-SHA256(password, salt, 100,000 iterations), 32 bytes.
SecretBytes vault_key(std::string_view password, ByteView salt);

// The whole file for `plaintext`, under a fresh salt and nonce.
Result<Bytes> seal_vault(std::string_view password, std::string_view plaintext);
// The plaintext of a whole file, checked to be UTF-8.
Result<SecretBytes> open_vault_bytes(std::string_view password, ByteView file);

// Writes a new vault for `wallet`, atomically and owner-only. Refuses to
// replace a vault the wallet already has: that would destroy the only copy
// of its keys.
Result<void> encrypt_and_save_vault(std::string_view wallet, std::string_view password, std::string_view plaintext);

// The keys in the vault of `wallet`.
Result<WalletKeys> open_vault(std::string_view wallet, std::string_view password);

// Whether `wallet` already has a vault file (or anything else under its name).
bool vault_exists(std::string_view wallet);

// The refusal to overwrite an existing vault.
std::string existing_vault_text(std::string_view wallet);

}  // namespace orbanite::vault
