/*
 * Turns environment variables and the account database into the paths of the wallet's files: a
 * home or data directory first, then the wallet folder, then a file name. Names given by callers
 * are checked before they become part of a path, and a failure at any stage is passed up as the
 * Result. Some builders also create the folder; the others only compute a path, and the file
 * itself is neither opened nor made here.
 */
#include "wallet/files/wallet_paths.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "wallet/error/app_error.h"
#include "wallet/files/active_wallet.h"
#include "wallet/files/atomic_file.h"
#include "wallet/files/wallet_name.h"

namespace orbanite {

namespace {

constexpr std::string_view kNoDataDirectory = "Impossible de trouver le dossier système";

std::optional<std::filesystem::path> account_home() {
  long size_hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when the system states no limit; 16384 bytes is then the first try.
  std::vector<char> buffer(size_hint > 0 ? static_cast<std::size_t>(size_hint) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // ERANGE means the entry did not fit, so the buffer doubles (16384, then 32768) and the call is
  // repeated. Any other failure, or a user without an entry, leaves found null.
  while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE) {
    buffer.resize(buffer.size() * 2);
  }
  if (found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] == '\0') return std::nullopt;
  // pw_dir points into buffer, so it is copied into the path before buffer is freed.
  return std::filesystem::path(found->pw_dir);
}

Result<std::filesystem::path> file_in_folder(const std::filesystem::path& folder, std::string_view wallet,
                                             std::string_view suffix) {
  // Plain text is appended, so a dot inside the name survives: "a.b" with ".vault" gives
  // "a.b.vault".
  std::string name(wallet);
  name += suffix;
  return folder / name;
}

Result<std::filesystem::path> wallet_file(std::string_view wallet, std::string_view suffix, bool create_folder) {
  // Checked before the folder is touched, so a refused name creates nothing on disk.
  if (auto checked = check_wallet_name(wallet); !checked) return fail(checked.error());
  auto folder = create_folder ? ensure_wallet_folder() : wallet_folder();
  if (!folder) return fail(folder.error());
  return file_in_folder(*folder, wallet, suffix);
}

Result<std::filesystem::path> key_set_file(std::string_view key_set, std::string_view suffix) {
  const bool well_formed =
      key_set.size() == 64 && key_set.find_first_not_of("0123456789abcdef") == std::string_view::npos;
  if (!well_formed) return fail("❌ Nom de jeu de clés invalide");
  auto folder = wallet_folder();
  if (!folder) return fail(folder.error());
  return *folder / (".keys-" + std::string(key_set) + std::string(suffix));
}

}  // namespace

std::optional<std::filesystem::path> home_folder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return std::filesystem::path(home);
  return account_home();
}

std::optional<std::filesystem::path> data_directory() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A relative or empty value is ignored: "data" falls through to the home folder, and a home of
  // /home/u gives /home/u/.local/share.
  if (xdg != nullptr && xdg[0] == '/') return std::filesystem::path(xdg);
  auto home = home_folder();
  if (!home) return std::nullopt;
  return *home / ".local" / "share";
}

Result<std::filesystem::path> wallet_folder() {
  auto data = data_directory();
  if (!data) return fail(std::string(kNoDataDirectory));
  return *data / kWalletFolderName;
}

Result<std::filesystem::path> ensure_wallet_folder() {
  auto folder = wallet_folder();
  if (!folder) return folder;
  struct stat info {};
  // An existing folder is narrowed only when this user owns it and group or others hold some
  // right: 0755 & 077 leaves 055, so it changes, while 0700 leaves 0.
  if (::stat(folder->c_str(), &info) == 0) {
    // A folder made by an earlier version may be open to others.
    if (S_ISDIR(info.st_mode) && (info.st_mode & 077) != 0 && info.st_uid == ::getuid()) {
      ::chmod(folder->c_str(), kPrivateFolderMode);
    }
    return folder;
  }
  std::error_code error;
  // Missing parents get the default mode; the wallet folder is left to mkdir, so that it is
  // private from the moment it exists.
  std::filesystem::create_directories(folder->parent_path(), error);
  if (error) return fail(os_error_text(error));
  if (::mkdir(folder->c_str(), kPrivateFolderMode) != 0) {
    // EEXIST means something else created it after the stat above, which serves as well.
    if (errno != EEXIST) return fail(os_error_text(errno));
  } else {
    ::chmod(folder->c_str(), kPrivateFolderMode);  // exact, whatever the creation mask
  }
  return folder;
}

Result<std::filesystem::path> vault_path(std::string_view wallet) { return wallet_file(wallet, ".vault", true); }
Result<std::filesystem::path> swap_secrets_path(std::string_view wallet) {
  return wallet_file(wallet, "_swap_secrets.json", true);
}
Result<std::filesystem::path> wallet_cache_path(std::string_view wallet) {
  return wallet_file(wallet, ".cache", false);
}
Result<std::filesystem::path> chain_cache_path(std::string_view wallet) {
  return wallet_file(wallet, "_chain.json", false);
}
Result<std::filesystem::path> wots_index_path(std::string_view wallet) { return wallet_file(wallet, ".wots", false); }
Result<std::filesystem::path> ons_requests_path(std::string_view wallet) {
  return wallet_file(wallet, "_ons_requests.json", false);
}

Result<std::filesystem::path> key_set_lock_path(std::string_view key_set) { return key_set_file(key_set, ".lock"); }
Result<std::filesystem::path> key_set_index_path(std::string_view key_set) { return key_set_file(key_set, ".wots"); }

// The current wallet is read at each call, so calls on either side of a switch can name different
// files.
Result<std::filesystem::path> swap_secrets_path() { return swap_secrets_path(get_active_wallet()); }

Result<std::filesystem::path> active_swaps_cache_path() {
  auto folder = ensure_wallet_folder();
  if (!folder) return folder;
  return *folder / kActiveSwapsFileName;
}

}  // namespace orbanite
