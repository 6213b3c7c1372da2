// The process may end (the window closed) while vault tasks still run on
// their threads. No library may be torn down under them: the end must be a
// clean exit, never a crash.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/support/temp_data_dir.h"

#ifndef ORBANITE_EXIT_PROBE
#error "ORBANITE_EXIT_PROBE must name the program that exits while vault tasks run"
#endif

namespace orbanite {
namespace {

TEST(ProcessExit, WhileVaultTasksRunEndsCleanly) {
  testing::TempDataDir data_dir;  // XDG_DATA_HOME for the probe too
  for (int attempt = 0; attempt < 5; ++attempt) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The probe ends with its runtime and tasks alive on purpose: no leak
      // report in sanitizer builds.
      const char* options = std::getenv("ASAN_OPTIONS");
      const std::string with_leaks_off = std::string(options ? options : "") + (options ? ":" : "") + "detect_leaks=0";
      ::setenv("ASAN_OPTIONS", with_leaks_off.c_str(), 1);
      ::execl(ORBANITE_EXIT_PROBE, ORBANITE_EXIT_PROBE, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "attempt " << attempt << ": ended by signal "
                                   << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "attempt " << attempt;
  }
}

}  // namespace
}  // namespace orbanite
