// The node's launch scripts: a shell script and a batch file that start the
// node program mining to this wallet's address, written into the user's
// home tree on a click of the settings screen.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "app/state/wallet_app.h"
#include "primitives/common/result.h"

namespace orbanite::app {

// "start_miner.sh" for "linux", "start_miner.bat" for any other target.
std::string_view miner_script_file_name(std::string_view target);

// The relay endpoint written into the scripts: the name-service host with ":8000".
std::string relay_endpoint();

// The script's bytes for `address` (already checked): every line ends with
// a single line feed.
std::string miner_script_text(std::string_view target, std::string_view address, std::string_view relay);

// The first of "Downloads", "Téléchargements", "Desktop", "Bureau" that is a
// folder under `home`, else `home` itself.
std::filesystem::path miner_script_folder(const std::filesystem::path& home);

// Writes the script of `target` for `address` (unpadded base64url) and gives
// "Script généré avec succès dans :\n{path}", or the error text. The file
// gets mode 0755 through the atomic writer: a link or file planted at the
// target is replaced, never followed. The home folder is $HOME, else the
// account's; with neither nothing is written.
Result<std::string> write_miner_script(std::string_view target, std::string_view address);

// A script button's click: the status line tells what happened.
void miner_script_clicked(WalletApp& app, std::string_view target);

}  // namespace orbanite::app
