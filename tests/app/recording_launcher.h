// A task launcher that starts nothing and records what it was asked to start.
// A recorded job can be run on the test's own thread with run().
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "app/state/task_launcher.h"
#include "primitives/records/wallet_records.h"

namespace orbanite::app::testing {

struct RecordingLauncher final : TaskLauncher {
  struct Started {
    JobSlot slot;
    Job job;
    TaskEndHandle end;
  };
  std::vector<Started> started;
  bool accept = true;  // false: every start fails
  bool throw_on_start = false;

  std::size_t count(JobSlot slot) const {
    std::size_t n = 0;
    for (const auto& s : started) n += s.slot == slot;
    return n;
  }

  bool start(JobSlot slot, Job job, TaskEndHandle end) override {
    if (throw_on_start) throw std::runtime_error("start failed");
    if (!accept) return false;
    started.push_back({slot, std::move(job), std::move(end)});
    return true;
  }

  // Runs the `i`-th recorded job here, then marks its end, as the runtime would.
  void run(std::size_t i) {
    started.at(i).job();
    started.at(i).end->mark();
  }
};

// Moves the jobs' clock past the repress guard: a posting slot whose job
// ended takes a new press again.
inline void pass_repress_guard(JobSlots& jobs) {
  jobs.now = [earlier = jobs.now] { return earlier() + kRepressGuard; };
}

inline WalletKeys sample_keys(std::string address = "adresse-A", std::uint32_t wots_index = 5) {
  WalletKeys keys;
  keys.mnemonic = "abaisser abandon";
  keys.btc_address = "tb1qexemple";
  keys.orba_address = std::move(address);
  keys.master_seed_hex = "00";
  keys.kyber_secret_hex = "11";
  keys.wots_index = wots_index;
  return keys;
}

}  // namespace orbanite::app::testing
