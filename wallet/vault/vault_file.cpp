/*
 * Seals a wallet's plaintext under a password, stores it as one file and reads it back. Saving
 * resolves the path, looks for an existing entry, seals, then creates the file atomically; opening
 * reads with a size cap, decrypts, checks the text and parses the keys. Both directions share
 * vault_key and the same layout, so changing a size or the iteration count makes existing vaults
 * unreadable.
 */
#include "wallet/vault/vault_file.h"

#include <system_error>

#include "primitives/aead/aes_gcm.h"
#include "primitives/common/random.h"
#include "primitives/pbkdf2/pbkdf2.h"
#include "primitives/precondition.h"
#include "primitives/common/utf8.h"
#include "wallet/error/app_error.h"
#include "wallet/files/atomic_file.h"
#include "wallet/files/wallet_paths.h"
#include "wallet/vault/wallet_keys_text.h"

namespace orbanite::vault {
namespace {

constexpr std::string_view kEncryptionFailed = "Échec du chiffrement AES-256-GCM";
constexpr std::string_view kFileTooShort = "Fichier corrompu ou incomplet.";  // also a file that is no vault
constexpr std::string_view kWrongPassword = "Mot de passe incorrect ou coffre altéré.";
constexpr std::string_view kNotUtf8 = "Erreur de décodage UTF-8 post-déchiffrement.";

}  // namespace

SecretBytes vault_key(std::string_view password, ByteView salt) {
  return pbkdf2_hmac_sha256(password, salt, kVaultKdfIterations, kAesKeyBytes);
}

Result<Bytes> seal_vault(std::string_view password, std::string_view plaintext) {
  // A new salt gives each file its own key, even when the password is the same.
  const Bytes salt = random_bytes(kVaultSaltBytes);
  const SecretBytes key = vault_key(password, salt);
  const Bytes nonce = random_bytes(kVaultNonceBytes);
  std::optional<Bytes> payload = aes256gcm_seal(key, nonce, as_bytes(plaintext));
  if (!payload) return fail(AppError::crypto(std::string(kEncryptionFailed)).to_text());
  Bytes file;
  // Only the salt is added here, since the payload already starts with the nonce: bytes 0-15 are
  // salt, 16-27 nonce, and ciphertext starts at 28.
  file.reserve(kVaultSaltBytes + payload->size());
  file.insert(file.end(), salt.begin(), salt.end());
  file.insert(file.end(), payload->begin(), payload->end());
  return file;
}

Result<SecretBytes> open_vault_bytes(std::string_view password, ByteView file) {
  // Keeps the split at byte 16 below within the file. Exactly 28 bytes still passes, with no room
  // for a tag, and goes on to aes256gcm_open.
  if (file.size() < kVaultHeaderBytes) return fail(AppError::vault(std::string(kFileTooShort)).to_text());
  const SecretBytes key = vault_key(password, file.first(kVaultSaltBytes));
  // The GCM payload is nonce ‖ ciphertext ‖ tag: the file after the salt.
  std::optional<SecretBytes> plaintext = aes256gcm_open(key, file.subspan(kVaultSaltBytes));
  // A wrong key and changed bytes both fail the GCM tag check and cannot be told apart, hence one
  // text for both.
  if (!plaintext) return fail(AppError::vault(std::string(kWrongPassword)).to_text());
  if (!is_valid_utf8(as_text(plaintext->view()))) return fail(AppError::crypto(std::string(kNotUtf8)).to_text());
  return std::move(*plaintext);
}

std::string existing_vault_text(std::string_view wallet) {
  return "❌ Le portefeuille '" + std::string(wallet) +
         "' a déjà un coffre : il n'a pas été remplacé. Choisissez un autre nom, ou supprimez d'abord ce portefeuille.";
}

namespace {

bool exists_at(const std::filesystem::path& path) {
  std::error_code error;
  // The link itself is examined, so a dangling symlink counts as present. An error other than "not
  // found" also gives true, which leads to a refusal to save.
  return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found;
}

}  // namespace

bool vault_exists(std::string_view wallet) {
  const auto path = vault_path(wallet);
  // An invalid name gives false here; encrypt_and_save_vault then reports the path error itself.
  return path.ok() && exists_at(*path);
}

Result<void> encrypt_and_save_vault(std::string_view wallet, std::string_view password, std::string_view plaintext) {
  const auto path = vault_path(wallet);
  if (!path.ok()) return fail(path.error());
  // Spares the key stretching when the name is plainly taken; the creation
  // below is what makes the refusal race-free.
  if (exists_at(*path)) return fail(existing_vault_text(wallet));
  Result<Bytes> file = seal_vault(password, plaintext);
  if (!file.ok()) return fail(file.error());

  if (const FileStatus written = create_file_atomically(*path, ByteView(*file), kPrivateFileMode); !written) {
    // Reached when something took the name after the check above, during the key stretching; the
    // user sees the same refusal.
    if (written.error() == std::errc::file_exists) return fail(existing_vault_text(wallet));
    return fail(AppError::io(written.error()).to_text());
  }
  return Result<void>();
}

Result<WalletKeys> open_vault(std::string_view wallet, std::string_view password) {
  const auto path = vault_path(wallet);
  if (!path.ok()) return fail(path.error());
  const FileContent file = read_whole_file(*path, kMaxVaultFileBytes);
  if (!file) {
    // There, but no vault: a FIFO, a device, or far too large to be one.
    if (is_refused_file(file.error())) return fail(AppError::vault(std::string(kFileTooShort)).to_text());
    return fail(AppError::io(file.error()).to_text());
  }
  const Result<SecretBytes> plaintext = open_vault_bytes(password, as_bytes(*file));
  if (!plaintext.ok()) return fail(plaintext.error());
  Result<WalletKeys> keys = wallet_keys_from_plaintext(as_text(plaintext->view()));
  // Decryption succeeded by this point, so the failure concerns the JSON content and is reported
  // as a data error, not a wrong password.
  if (!keys.ok()) return fail(AppError::data(keys.error()).to_text());
  return keys;
}

}  // namespace orbanite::vault
