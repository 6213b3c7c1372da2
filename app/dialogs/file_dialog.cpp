/*
 * Shows a file dialog by running an external program and turning its exit code and output into a
 * DialogAnswer. The open and save entry points build an argument list, run_dialog picks the
 * program and interprets the result, and run_child does the process work. Calls block until the
 * program has closed its output and ended.
 */
#include "app/dialogs/file_dialog.h"

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "app/texts/qr_texts.h"

extern char** environ;

namespace orbanite::app::dialogs {
namespace {

// A path is short; anything longer is not an answer of a file dialog.
constexpr std::size_t kMaxAnswerBytes = 64 * 1024;

// Builds zenity's "name | patterns" form: name "Images" with png and jpg gives
// "--file-filter=Images | *.png *.jpg".
std::string filter_argument(const FileFilter& filter) {
  std::string argument = "--file-filter=" + filter.name + " |";
  for (const std::string& extension : filter.extensions) argument += " *." + extension;
  return argument;
}

void close_quietly(int fd) {
  if (fd >= 0) ::close(fd);
}

// Look at spawn_error first: the other fields mean something only when it is 0. exit_code also
// stays -1 when waiting for the child fails.
struct ChildRun {
  int spawn_error = 0;  // errno of a spawn that failed
  int exit_code = -1;   // -1: ended by a signal
  std::string output;
  bool output_too_long = false;
};

// Runs `program` with `arguments`, standard input from /dev/null, its
// standard output collected; stderr is left to ours.
ChildRun run_child(const std::string& program, const std::vector<std::string>& arguments) {
  ChildRun run;
  int pipe_fds[2];
  // Close-on-exec keeps both pipe ends out of the child; the duplicate made on descriptor 1 below
  // loses the flag and survives the exec.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
    run.spawn_error = errno;
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);

  // argv only borrows the strings' buffers, so `program` and `arguments` must stay unchanged until
  // the spawn returns. The list starts with the program's name and ends with a null pointer.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  pid_t pid = -1;
  // posix_spawnp searches PATH and returns the error number itself, so errno is not consulted.
  const int spawned = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the write end must go before reading: while it is open, read would never
  // report the end of the output.
  close_quietly(pipe_fds[1]);
  if (spawned != 0) {
    close_quietly(pipe_fds[0]);
    run.spawn_error = spawned;
    return run;
  }
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(pipe_fds[0], buffer, sizeof(buffer));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    // The limit is 65536 bytes in total. A chunk that would pass it is dropped and the flag set,
    // after which run_dialog rejects the whole answer, so a truncated path is never used.
    if (run.output.size() + static_cast<std::size_t>(got) > kMaxAnswerBytes) {
      run.output_too_long = true;  // keep reading so the child is not stuck on a full pipe
      continue;
    }
    run.output.append(buffer, static_cast<std::size_t>(got));
  }
  close_quietly(pipe_fds[0]);
  int status = 0;
  // Reaps the child so that it does not stay a zombie. A wait interrupted by a signal is repeated.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return run;
  }
  if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  return run;
}

DialogAnswer unavailable(std::string text) {
  DialogAnswer answer;
  answer.status = DialogStatus::kUnavailable;
  answer.error_text = std::move(text);
  return answer;
}

// Only exit code 0 with a non-empty path gives kChosen. Exit code 1 and an empty answer count as a
// cancel, and the remaining cases become kUnavailable with a text for the user.
DialogAnswer run_dialog(const std::vector<std::string>& arguments) {
  const std::string program = dialog_program();
  ChildRun run = run_child(program, arguments);
  if (run.spawn_error != 0) {
    // These three errors mean the program could not be found or executed, so the message names it;
    // other spawn errors get the general text.
    if (run.spawn_error == ENOENT || run.spawn_error == EACCES || run.spawn_error == ENOTDIR) {
      return unavailable(std::string(texts::kDialogMissingBefore) + program + std::string(texts::kDialogMissingAfter));
    }
    return unavailable(std::string(texts::kDialogFailed));
  }
  // The shell's "command not found", for a program named through a wrapper.
  if (run.exit_code == 127) {
    return unavailable(std::string(texts::kDialogMissingBefore) + program + std::string(texts::kDialogMissingAfter));
  }
  if (run.exit_code == 1) return DialogAnswer{DialogStatus::kCancelled, {}, {}};
  if (run.exit_code != 0 || run.output_too_long) return unavailable(std::string(texts::kDialogFailed));
  std::string& path = run.output;
  // Removes one line ending only: "/tmp/a\r\n" becomes "/tmp/a". Other line breaks may belong to
  // the file name and are kept.
  if (!path.empty() && path.back() == '\n') path.pop_back();
  if (!path.empty() && path.back() == '\r') path.pop_back();
  if (path.empty()) return DialogAnswer{DialogStatus::kCancelled, {}, {}};
  DialogAnswer answer;
  answer.status = DialogStatus::kChosen;
  answer.path = std::filesystem::path(path);
  return answer;
}

}  // namespace

std::string dialog_program() {
  const char* named = std::getenv(kDialogProgramVariable);
  if (named != nullptr && *named != '\0') return named;
  return std::string(kDefaultDialogProgram);
}

std::vector<std::string> open_dialog_arguments(std::span<const FileFilter> filters) {
  std::vector<std::string> arguments{"--file-selection"};
  for (const FileFilter& filter : filters) arguments.push_back(filter_argument(filter));
  return arguments;
}

std::vector<std::string> save_dialog_arguments(std::string_view default_name, std::span<const FileFilter> filters) {
  // Each element reaches the program as one argument, so a default name with spaces needs no
  // quoting.
  std::vector<std::string> arguments{"--file-selection", "--save", "--confirm-overwrite",
                                     "--filename=" + std::string(default_name)};
  for (const FileFilter& filter : filters) arguments.push_back(filter_argument(filter));
  return arguments;
}

DialogAnswer open_file_dialog(std::span<const FileFilter> filters) { return run_dialog(open_dialog_arguments(filters)); }

DialogAnswer save_file_dialog(std::string_view default_name, std::span<const FileFilter> filters) {
  return run_dialog(save_dialog_arguments(default_name, filters));
}

}  // namespace orbanite::app::dialogs
