// The process may end (the window closed) while vault tasks still run on
// their threads. No library may be torn down under them: the end must be a
// clean exit, never a crash.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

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
