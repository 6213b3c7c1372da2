// The native file dialogs: zenity, run as a child process with an argument
// list (never a shell line). The variable ORBANITE_DIALOG_PROGRAM names
// another program that takes zenity's arguments and answers the same way
// (the path on its standard output and exit 0, exit 1 for a cancel); tests
// answer dialogs with a script through it.
//
// Blocking: call only from the runtime's blocking pool.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orbanite::app::dialogs {

inline constexpr const char* kDialogProgramVariable = "ORBANITE_DIALOG_PROGRAM";
inline constexpr std::string_view kDefaultDialogProgram = "zenity";

struct FileFilter {
  std::string name;                     // shown in the dialog
  std::vector<std::string> extensions;  // without the dot
};

enum class DialogStatus {
  kChosen,
  kCancelled,
  kUnavailable,  // the program is missing or failed; `error_text` says so
};

struct DialogAnswer {
  DialogStatus status = DialogStatus::kCancelled;
  std::filesystem::path path;  // kChosen
  std::string error_text;      // kUnavailable: a French text for the user
};

// Picks an existing file; no filter when `filters` is empty.
DialogAnswer open_file_dialog(std::span<const FileFilter> filters);

// Picks where to save, proposing `default_name`. The dialog asks before it
// hands back a file that exists, so an existing path in the answer is one
// the user agreed to replace.
DialogAnswer save_file_dialog(std::string_view default_name, std::span<const FileFilter> filters);

// The argument lists given to the program (without the program itself).
std::vector<std::string> open_dialog_arguments(std::span<const FileFilter> filters);
std::vector<std::string> save_dialog_arguments(std::string_view default_name, std::span<const FileFilter> filters);

// The program the dialogs run: ORBANITE_DIALOG_PROGRAM when set and not
// empty, else zenity (looked up on PATH).
std::string dialog_program();

}  // namespace orbanite::app::dialogs
