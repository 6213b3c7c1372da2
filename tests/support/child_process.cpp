/*
 * Forks and execs programs for tests and benchmarks and ties each child to an object that ends it.
 * The constructor stores the child's pid, which the waiting methods and the destructor share; -1
 * means there is nothing left to signal or reap. The private display builds on this, reading the
 * server's display number through a pipe passed as the child's standard output.
 */
#include "tests/support/child_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace orbanite::testing {

std::optional<std::filesystem::path> find_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  const std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  // The bound is inclusive, so a trailing ":" still yields a last, empty entry, which makes the
  // candidate relative to the current directory.
  while (start <= dirs.size()) {
    const auto end = dirs.find(':', start);
    const std::filesystem::path candidate = std::filesystem::path(dirs.substr(start, end - start)) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return std::nullopt;
}

std::string run_capture(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof(buffer), pipe)) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env, int stdout_fd,
                           bool with_errors) {
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  // execv needs a null-terminated array and does no PATH lookup, so the first argument must be a
  // path.
  args.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ == 0) {
    if (stdout_fd >= 0) ::dup2(stdout_fd, 1);
    if (stdout_fd >= 0 && with_errors) ::dup2(stdout_fd, 2);
    for (const auto& item : env) ::putenv(const_cast<char*>(item.c_str()));
    ::execv(args[0], args.data());
    ::_exit(127);
  }
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
}

bool ChildProcess::running() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }

int ChildProcess::terminate_and_wait() {
  if (pid_ <= 0) return -1;
  ::kill(pid_, SIGTERM);
  return wait_exit();
}

int ChildProcess::wait_exit() {
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // WNOHANG gives 0 while the child runs, so the deadline is checked about every 50 ms.
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      pid_ = -1;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The child is reaped and its pid may be reused, so the destructor must not signal it.
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

PrivateDisplay start_private_display(const std::filesystem::path& xvfb, const std::string& screen) {
  PrivateDisplay display;
  // Xvfb picks a free display itself and writes its number to the pipe.
  int fds[2];
  if (::pipe(fds) != 0) return display;
  display.server = std::make_unique<ChildProcess>(
      std::vector<std::string>{xvfb.string(), "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp"},
      std::vector<std::string>{}, fds[1]);
  ::close(fds[1]);
  // With the parent's write end closed, a server that exits early ends the read loop instead of
  // blocking it; "99" and a newline become ":99".
  std::string number;
  char c;
  while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(fds[0]);
  if (!number.empty()) display.name = ":" + number;
  return display;
}

}  // namespace orbanite::testing
