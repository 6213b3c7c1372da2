/*
 * Works on the wallet folder as a whole: it lists wallets by their vault files, gives older
 * fixed-name files a wallet's stem, tightens modes and deletes one wallet's files. Listing runs
 * the migration first, because ".orbanite_vault" does not end in ".vault" and would otherwise be
 * passed over. Listing and deletion both put names through check_wallet_name, so a listed name is
 * one that deletion accepts. The folder comes from wallet_folder, which creates nothing.
 */
#include "wallet/files/wallet_list.h"

#include <array>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "wallet/error/app_error.h"
#include "wallet/files/atomic_file.h"
#include "wallet/files/swap_secrets_file.h"
#include "wallet/files/wallet_name.h"
#include "wallet/files/wallet_paths.h"

namespace orbanite {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kVaultSuffix = ".vault";
// Shared by the deletion list and the test that may spare the file, so the two cannot drift apart.
constexpr std::string_view kSwapSecretsSuffix = "_swap_secrets.json";

struct LegacyFile {
  std::string_view old_name;
  std::string_view new_suffix;
};
// A row's position is also its index in the `present` arrays, whose size of 3 must change with
// this table.
constexpr std::array<LegacyFile, 3> kLegacyFiles = {{
    {".orbanite_vault", ".vault"},
    {".orbanite_spends", ".spends"},
    {".orbanite_wots_index", ".wots"},
}};

// lstat looks at the entry itself, so a dangling link still counts as a name in use.
bool exists_no_follow(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// The stem the legacy files move to: "Principal" unless one of the names they
// would take is already used; then the first stem under which none is.
std::string migration_stem(const fs::path& folder, const std::array<bool, 3>& present) {
  // Looks only at the kinds about to move. With a legacy vault and spends file, an existing
  // "Principal.spends" rejects the stem for both, which keeps the moved set under one name.
  const auto free_for_all = [&](const std::string& stem) {
    for (std::size_t i = 0; i < kLegacyFiles.size(); ++i) {
      if (present[i] && exists_no_follow(folder / (stem + std::string(kLegacyFiles[i].new_suffix)))) return false;
    }
    return true;
  };
  std::string stem(kDefaultWalletName);
  if (free_for_all(stem)) return stem;
  // n = 1 tries "Principal-ancien", n = 2 "Principal-ancien-2", and so on until a stem is free.
  for (int n = 1;; ++n) {
    stem = std::string(kDefaultWalletName) + "-ancien";
    if (n > 1) {
      stem += '-';
      stem += std::to_string(n);
    }
    if (free_for_all(stem)) return stem;
  }
}

}  // namespace

void migrate_legacy_files() {
  auto folder = wallet_folder();
  if (!folder) return;
  // Noted once, so the stem is chosen for the same set of files that is then moved.
  std::array<bool, 3> present{};
  bool any = false;
  for (std::size_t i = 0; i < kLegacyFiles.size(); ++i) {
    present[i] = exists_no_follow(*folder / kLegacyFiles[i].old_name);
    any = any || present[i];
  }
  if (!any) return;
  const std::string stem = migration_stem(*folder, present);
  for (std::size_t i = 0; i < kLegacyFiles.size(); ++i) {
    if (!present[i]) continue;
    const fs::path target = *folder / (stem + std::string(kLegacyFiles[i].new_suffix));
    // A file whose move fails is not narrowed; the next call looks for the old names afresh.
    if (rename_no_replace(*folder / kLegacyFiles[i].old_name, target).ok()) narrow_to_owner(target);
  }
}

void tidy_wallet_folder() {
  auto folder = wallet_folder();
  if (!folder) return;
  sweep_stale_temporaries(*folder);
  // The error_code forms keep an unreadable folder from throwing; the pass just ends.
  std::error_code error;
  fs::directory_iterator entries(*folder, error);
  if (error) return;
  for (fs::directory_iterator end; entries != end; entries.increment(error)) {
    if (error) break;
    narrow_to_owner(entries->path());
  }
}

std::vector<std::string> list_wallets() {
  std::vector<std::string> names;
  auto folder = wallet_folder();
  if (!folder) return names;
  migrate_legacy_files();
  std::error_code error;
  fs::directory_iterator entries(*folder, error);
  if (error) return names;
  for (fs::directory_iterator end; entries != end; entries.increment(error)) {
    if (error) break;
    const std::string file_name = entries->path().filename().string();
    // Strips one suffix: "a.vault.vault" lists as "a.vault". A file named just ".vault" leaves an
    // empty name, which the check below refuses.
    if (file_name.size() < kVaultSuffix.size() || !file_name.ends_with(kVaultSuffix)) continue;
    std::string name = file_name.substr(0, file_name.size() - kVaultSuffix.size());
    if (!check_wallet_name(name)) continue;
    names.push_back(std::move(name));
  }
  return names;
}

Result<WalletDeletion> delete_wallet(std::string_view wallet) {
  // Must come before any path is formed, since the name becomes part of what is unlinked.
  if (auto checked = check_wallet_name(wallet); !checked) return fail(checked.error());
  auto folder = wallet_folder();
  if (!folder) return fail("Impossible d'accéder au dossier système.");
  static constexpr std::array<std::string_view, 7> kSuffixes = {
      ".vault", ".spends", ".wots", ".cache", "_chain.json", kSwapSecretsSuffix, "_ons_requests.json"};
  std::string left_over;
  std::string kept;
  for (std::string_view suffix : kSuffixes) {
    const std::string file_name = std::string(wallet) + std::string(suffix);
    const fs::path path = *folder / file_name;
    if (!exists_no_follow(path)) continue;
    // Decided before the unlink, and reported through `kept` rather than as a failure.
    if (suffix == kSwapSecretsSuffix && may_hold_swap_secrets(path)) {
      kept = file_name;
      continue;
    }
    // ENOENT means the file vanished after the lstat, which is as good as deleted. Other errors
    // are collected and the loop goes on, so one stubborn file does not spare the rest.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
      if (!left_over.empty()) left_over += ", ";
      left_over += file_name + " (" + os_error_text(errno) + ")";
    }
  }
  sweep_stale_temporaries(*folder);
  if (!left_over.empty()) {
    return fail("❌ Le portefeuille '" + std::string(wallet) + "' n'a pas pu être entièrement supprimé : " +
                left_over);
  }
  return WalletDeletion{"Le portefeuille '" + std::string(wallet) + "' a été supprimé.", std::move(kept)};
}

}  // namespace orbanite
