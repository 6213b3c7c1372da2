// Programs a test or a benchmark starts: a child process ended with it, a
// program looked up on PATH, a shell line's output, and a private X server.
// Built without the test framework, so that the benchmarks link it too.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orbanite::testing {

// The first executable `name` on PATH (or /usr/bin:/bin without one).
std::optional<std::filesystem::path> find_program(const std::string& name);

// The output of a shell line the test itself wrote (never outside text).
std::string run_capture(const std::string& command);

// A child process of the test, ended with SIGTERM when the object goes.
// Its output goes to `stdout_fd` when given, and its errors too when
// `with_errors`; `env` entries ("NAME=value") are added to the test's.
class ChildProcess {
 public:
  ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env, int stdout_fd = -1,
               bool with_errors = false);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool running() const;
  // Asks the process to end (SIGTERM, as a session closing the window does)
  // and gives its exit status, or -1 when it did not exit normally.
  int terminate_and_wait();
  // Waits at most 30 s, then kills the process and gives -1.
  int wait_exit();

 private:
  pid_t pid_ = -1;
};

// An Xvfb of the caller's own, on a display it picked free itself, with one
// screen of `screen` ("WIDTHxHEIGHTxDEPTH"). Ended with the object.
struct PrivateDisplay {
  std::unique_ptr<ChildProcess> server;
  std::string name;  // ":N", empty when the server did not start
};
PrivateDisplay start_private_display(const std::filesystem::path& xvfb, const std::string& screen = "1024x1024x24");

}  // namespace orbanite::testing
