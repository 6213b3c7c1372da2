#include "wallet/vault/vault_file.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "primitives/aead/aes_gcm.h"
#include "primitives/common/random.h"
#include "primitives/precondition.h"
#include "wallet/error/app_error.h"
#include "wallet/files/atomic_file.h"
#include "wallet/files/wallet_paths.h"

namespace orbanite::vault {
namespace {

constexpr std::string_view kEncryptionFailed = "Échec du chiffrement AES-256-GCM";
constexpr std::string_view kFileTooShort = "Fichier corrompu ou incomplet.";
constexpr std::string_view kWrongPassword = "Mot de passe incorrect ou coffre altéré.";
constexpr std::string_view kNotUtf8 = "Erreur de décodage UTF-8 post-déchiffrement.";

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(ByteView text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const std::uint8_t lead = text[i];
    std::size_t extra = 0;
    std::uint32_t min = 0;
    std::uint32_t code = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1, min = 0x80, code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, min = 0x800, code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, min = 0x10000, code = lead & 0x07;
    } else {
      return false;
    }
    if (i + extra >= text.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const std::uint8_t next = text[i + k];
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

// Takes the vault's name with O_EXCL, so that of two saves racing for one
// name only one can win; the atomic write then replaces the empty claim.
std::error_code claim_new_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kPrivateFileMode);
  if (fd < 0) return {errno, std::system_category()};
  ::close(fd);
  return {};
}

}  // namespace

SecretBytes vault_key(std::string_view password, ByteView salt) {
  SecretBytes key(kAesKeyBytes);
  const int ok = PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                                   static_cast<int>(salt.size()), kVaultKdfIterations, EVP_sha256(),
                                   static_cast<int>(key.size()), key.data());
  require(ok == 1, "PBKDF2 failed");
  return key;
}

Result<Bytes> seal_vault(std::string_view password, std::string_view plaintext) {
  const Bytes salt = random_bytes(kVaultSaltBytes);
  const SecretBytes key = vault_key(password, salt);
  const Bytes nonce = random_bytes(kVaultNonceBytes);
  std::optional<Bytes> payload = aes256gcm_seal(key, nonce, as_bytes(plaintext));
  if (!payload) return fail(AppError::crypto(std::string(kEncryptionFailed)).to_text());
  Bytes file;
  file.reserve(kVaultSaltBytes + payload->size());
  file.insert(file.end(), salt.begin(), salt.end());
  file.insert(file.end(), payload->begin(), payload->end());
  return file;
}

Result<SecretBytes> open_vault_bytes(std::string_view password, ByteView file) {
  if (file.size() < kVaultHeaderBytes) return fail(AppError::vault(std::string(kFileTooShort)).to_text());
  const SecretBytes key = vault_key(password, file.first(kVaultSaltBytes));
  // The GCM payload is nonce ‖ ciphertext ‖ tag: the file after the salt.
  std::optional<SecretBytes> plaintext = aes256gcm_open(key, file.subspan(kVaultSaltBytes));
  if (!plaintext) return fail(AppError::vault(std::string(kWrongPassword)).to_text());
  if (!is_valid_utf8(*plaintext)) return fail(AppError::crypto(std::string(kNotUtf8)).to_text());
  return std::move(*plaintext);
}

std::string existing_vault_text(std::string_view wallet) {
  return "❌ Le portefeuille '" + std::string(wallet) +
         "' a déjà un coffre : il n'a pas été remplacé. Choisissez un autre nom, ou supprimez d'abord ce portefeuille.";
}

bool vault_exists(std::string_view wallet) {
  const auto path = vault_path(wallet);
  if (!path.ok()) return false;
  std::error_code error;
  return std::filesystem::symlink_status(*path, error).type() != std::filesystem::file_type::not_found;
}

Result<void> encrypt_and_save_vault(std::string_view wallet, std::string_view password, std::string_view plaintext) {
  const auto path = vault_path(wallet);
  if (!path.ok()) return fail(path.error());
  // Spares the key stretching when the name is plainly taken; the claim
  // below is what makes the refusal race-free.
  if (vault_exists(wallet)) return fail(existing_vault_text(wallet));
  Result<Bytes> file = seal_vault(password, plaintext);
  if (!file.ok()) return fail(file.error());

  if (const std::error_code claimed = claim_new_file(*path)) {
    if (claimed == std::errc::file_exists) return fail(existing_vault_text(wallet));
    return fail(AppError::io(claimed).to_text());
  }
  if (const std::error_code written = write_file_atomically(*path, ByteView(*file), kPrivateFileMode)) {
    ::unlink(path->c_str());  // our own empty claim: leave no vault that cannot open
    return fail(AppError::io(written).to_text());
  }
  return Result<void>();
}

}  // namespace orbanite::vault
