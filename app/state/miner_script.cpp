/*
 * Builds a start script for the node and saves it in the user's home tree, reporting the outcome
 * in the status line. A click passes the wallet's address to write_miner_script, which checks it,
 * finds a folder, fills in the text and writes the file. The work is done directly in the click,
 * with no job slot. Errors travel back as text, so the click handler only adds a prefix.
 */
#include "app/state/miner_script.h"

#include <system_error>

#include "app/texts/screen_texts.h"
#include "primitives/common/encoding.h"
#include "wallet/error/app_error.h"
#include "wallet/files/atomic_file.h"
#include "wallet/files/wallet_paths.h"
#include "wallet/net/settings.h"

namespace orbanite::app {
namespace {

constexpr std::string_view kLinuxTarget = "linux";
constexpr std::string_view kRelayPort = ":8000";
constexpr std::size_t kShownAddressBytes = 15;
constexpr mode_t kScriptMode = 0755;

// The host of a base address "scheme://host[:port][/path]".
std::string_view host_of(std::string_view url) {
  if (const auto scheme = url.find("://"); scheme != std::string_view::npos) url.remove_prefix(scheme + 3);
  // The path goes before the port is looked for, so a colon inside a path is not taken for the
  // port's.
  url = url.substr(0, url.find_first_of("/?#"));
  if (url.starts_with('[')) return url.substr(0, url.find(']') + 1);  // an IPv6 literal keeps its brackets
  return url.substr(0, url.find(':'));
}

// Empty text is refused on its own, since it would leave the node's command line without its
// address argument.
bool is_address_text(std::string_view address) {
  return !address.empty() && base64url_decode(address).has_value();
}

}  // namespace

std::string_view miner_script_file_name(std::string_view target) {
  return target == kLinuxTarget ? "start_miner.sh" : "start_miner.bat";
}

std::string relay_endpoint() { return std::string(host_of(net_settings().ons_base_url)) + std::string(kRelayPort); }

std::string miner_script_text(std::string_view target, std::string_view address, std::string_view relay) {
  // Only the echoed greeting is shortened; the command below gets the whole address. A shorter
  // address is shown in full.
  const std::string shown(address.substr(0, kShownAddressBytes));
  // Shared by both scripts, so the node gets the same arguments on either system. The line feed
  // that ends the command is already included.
  const std::string launch = std::string(address) + " " + std::string(relay) + " --live\n";
  if (target == kLinuxTarget) {
    return "#!/bin/bash\n"
           "\n"
           "# Lancement du Nœud Orbanite\n"
           "echo \"🔥 Démarrage du Nœud pour " + shown + "...\"\n"
           "./orbanite_core 8001 " + launch;
  }
  // The closing pause keeps the console window open after the node ends, so its last output can be
  // read.
  return "@echo off\n"
         ":: Lancement du Nœud Orbanite\n"
         "echo 🔥 Demarrage du Noeud pour " + shown + "...\n"
         "orbanite_core.exe 8001 " + launch +
         "pause\n";
}

std::filesystem::path miner_script_folder(const std::filesystem::path& home) {
  for (const char* name : {"Downloads", "Téléchargements", "Desktop", "Bureau"}) {
    std::error_code ignored;
    // The error_code overload does not throw: a folder that is missing or cannot be examined
    // counts as absent, and the next name is tried.
    const std::filesystem::path folder = home / name;
    if (std::filesystem::is_directory(folder, ignored)) return folder;
  }
  return home;
}

Result<std::string> write_miner_script(std::string_view target, std::string_view address) {
  // The address goes into a shell command line: nothing but base64url text.
  if (!is_address_text(address)) return fail(std::string(texts::kScriptBadAddress));
  // No shared fallback such as /tmp, where anyone may plant what gets replaced.
  const std::optional<std::filesystem::path> home = home_folder();
  if (!home) return fail(std::string(texts::kNoHomeFolder));
  const std::filesystem::path path = miner_script_folder(*home) / miner_script_file_name(target);
  // The mode sets the execute bits, so the shell script can be started directly.
  const FileStatus written = write_file_atomically(path, miner_script_text(target, address, relay_endpoint()), kScriptMode);
  if (!written) return fail(std::string(texts::kScriptWriteError) + os_error_text(written.error()));
  return std::string(texts::kScriptWritten) + path.string();
}

void miner_script_clicked(WalletApp& app, std::string_view target) {
  // Must come before the write, which reads the address out of the keys.
  if (!app.session.wallet_keys) {
    app.status_line = texts::kWalletLocked;
    return;
  }
  const auto written = write_miner_script(target, app.session.wallet_keys->orba_address);
  app.status_line = written ? std::string(texts::kSuccessPrefix) + written.value()
                            : std::string(texts::kFailurePrefix) + written.error();
}

}  // namespace orbanite::app
