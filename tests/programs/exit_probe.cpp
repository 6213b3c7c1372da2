// Starts as the program does, sets vault tasks running and ends while they
// run, for the exit test. A program of its own: the test programs load
// libraries that set OpenSSL up before main, which would hide the fault.
// The wallets go to $XDG_DATA_HOME, which the test points at a temporary
// folder.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

#include "primitives/common/crypto_library.h"
#include "primitives/common/random.h"
#include "wallet/runtime/task_runtime.h"
#include "wallet/vault/vault_tasks.h"

int main() {
  if (!orbanite::init_crypto_library()) {
    std::fprintf(stderr, "OpenSSL did not initialise\n");
    return 1;
  }
  // Alive to the end, as the program's runtime is: its tasks are still running.
  auto* runtime = new orbanite::TaskRuntime(2);
  for (int task = 0; task < 4; ++task) {
    runtime->spawn([task] {
      for (int round = 0;; ++round) {
        auto channel = orbanite::make_ui_channel();
        orbanite::vault::create_vault_task("Sortie" + std::to_string(task) + "-" + std::to_string(round),
                                           orbanite::SecretString("mot de passe"), std::move(channel.first));
      }
    });
    runtime->spawn([] {
      std::uint8_t bytes[64];
      for (;;) orbanite::random_fill(bytes);
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  return 0;
}
