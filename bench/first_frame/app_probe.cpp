// The desktop program as its entry runs it, stopping after its first frame:
// one byte on descriptor 3 when that frame is on screen. Started afresh by
// the first-frame benchmark, so its time counts from process start.
#include <unistd.h>

#include <cstdio>

#include "app/desktop/desktop_app.h"
#include "wallet/runtime/task_runtime.h"

int main() {
  orbanite::TaskRuntime runtime;
  orbanite::gui::ShellLimits limits;
  limits.max_frames = 1;
  limits.first_frame_presented = [] {
    const char shown = 1;
    if (::write(3, &shown, 1) != 1) std::perror("first frame signal");
  };
  const auto error = orbanite::app::run_desktop_app(runtime, limits);
  if (error) {
    std::fprintf(stderr, "%s\n", error->c_str());
    return 1;
  }
  return 0;
}
