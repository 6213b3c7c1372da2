// The desktop entry: OpenSSL set up without its exit handler, the task
// runtime for the whole process, then the window until it closes.
#include <cstdio>
#include <exception>
#include <memory>

#include "app/desktop/desktop_app.h"
#include "primitives/common/crypto_library.h"
#include "wallet/runtime/task_runtime.h"

namespace {

int desktop_main() {
  // First of all: tasks may still be inside OpenSSL when the process ends.
  if (!orbanite::init_crypto_library()) {
    std::fprintf(stderr, "Failed initialising OpenSSL\n");
    return 1;
  }
  std::unique_ptr<orbanite::TaskRuntime> runtime;
  try {
    runtime = std::make_unique<orbanite::TaskRuntime>();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "Failed building the Runtime: %s\n", error.what());
    return 1;
  }
  const auto error = orbanite::app::run_desktop_app(*runtime);
  if (error) {
    std::fprintf(stderr, "%s\n", error->c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main() { return desktop_main(); }
