#include "wallet/files/swap_secrets_file.h"

#include <string>
#include <system_error>

#include "primitives/common/bytes.h"
#include "wallet/error/app_error.h"
#include "wallet/files/atomic_file.h"
#include "wallet/files/file_lock.h"

namespace orbanite {
namespace {

constexpr std::string_view kUnreadableFile = "Fichier des secrets de swap illisible : ";
constexpr std::string_view kNotSecretsFile = "Fichier des secrets de swap invalide : ";

// The file's pairs, none for a file that does not exist yet.
Result<SwapSecrets> read_existing(const std::filesystem::path& path) {
  FileContent read = read_whole_file(path, kMaxSwapFileBytes);
  if (!read) {
    if (read.error() == std::errc::no_such_file_or_directory) return SwapSecrets{};
    return fail(std::string(kUnreadableFile) + os_error_text(read.error()));
  }
  std::string& text = read.value();
  auto secrets = read_swap_secrets(text);
  // Wiped before the result is looked at, so the raw text is cleared on both paths.
  secure_wipe(text);
  if (!secrets) return fail(std::string(kNotSecretsFile) + secrets.error());
  return secrets;
}

}  // namespace

bool may_hold_swap_secrets(const std::filesystem::path& path) {
  const auto stored = read_existing(path);
  // A failed read counts as "may hold", so doubt keeps the file.
  return !stored || !stored.value().empty();
}

Result<void> save_swap_secrets(const std::filesystem::path& path, SwapSecrets& secrets) {
  // The folder's lock, as the scan cache's merged save takes it: a save in
  // another thread or process cannot replace the file between this read and
  // this write, dropping the secrets this one has not seen.
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  const auto lock = ExclusiveLock::on_folder(folder);
  if (!lock) return fail(std::string(kUnreadableFile) + os_error_text(lock.error()));
  auto stored = read_existing(path);
  if (!stored) return fail(stored.error());
  SwapSecrets merged = clone_swap_secrets(secrets);
  for (auto& [hash, secret] : stored.value()) {
    if (!merged.contains(hash)) merged.emplace(hash, std::move(secret));
  }
  std::string text = write_swap_secrets(merged);
  const FileStatus written = write_file_atomically(path, text, kPrivateFileMode);
  secure_wipe(text);
  if (!written) return fail(os_error_text(written.error()));
  secrets = std::move(merged);
  return {};
}

}  // namespace orbanite
