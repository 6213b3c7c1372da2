// How the interface starts work off the main thread: every job runs on a
// named slot, and a slot runs one job at a time. The state layer sees only
// this interface, so the tests drive it with a recording fake and the
// program with the task runtime (app/tasks/).
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace orbanite::app {

// Raised when a job has ended, however it ended (its message sent, another
// message sent instead, or nothing at all). The frame update then knows that
// no result of that job is still on its way.
class TaskEnd {
 public:
  void mark() { ended_.store(true, std::memory_order_release); }
  bool ended() const { return ended_.load(std::memory_order_acquire); }

 private:
  std::atomic<bool> ended_{false};
};
using TaskEndHandle = std::shared_ptr<TaskEnd>;

// One slot per kind of work. Adding an operation adds its slot here.
enum class JobSlot : std::uint8_t {
  kWalletRefresh,
  kHistory,
  kInbox,
  kDex,
  kVault,
  kTransfer,
  kBtcPayment,
  // The DEX screen's tasks: one order, one cancellation, one HTLC lock
  // (either side) and one refund at a time.
  kDexOrder,
  kDexCancel,
  kDexLock,
  kDexRefund,
  kLotteryTicket,
  kMessage,
  kNotary,
  kL2Status,
  kStake,
  kUnstake,
  kBridge,
  kDomainCheck,
  kOnsPurchase,
  // Blocking work (file dialogs, decoding, hashing, writing pictures): the
  // launcher runs these on the blocking pool.
  kQrScan,
  kQrFile,
  kDocumentHash,
  kCount,
};

// Whether a slot's jobs belong on the blocking pool rather than a task of
// their own.
constexpr bool runs_on_blocking_pool(JobSlot slot) {
  return slot == JobSlot::kQrScan || slot == JobSlot::kQrFile || slot == JobSlot::kDocumentHash;
}
inline constexpr std::size_t kJobSlotCount = static_cast<std::size_t>(JobSlot::kCount);

// The end signal of the job running on each slot (empty: the slot is free).
struct JobSlots {
  std::array<TaskEndHandle, kJobSlotCount> running{};

  TaskEndHandle& operator[](JobSlot slot) { return running[static_cast<std::size_t>(slot)]; }
  const TaskEndHandle& operator[](JobSlot slot) const { return running[static_cast<std::size_t>(slot)]; }
  // A job was started on the slot and has not ended. Once it has ended,
  // everything it sent is in the channel ahead of anything a new job sends.
  bool busy(JobSlot slot) const {
    const TaskEndHandle& end = (*this)[slot];
    return end && !end->ended();
  }
};

// Everything a job needs is captured in it; it reports over the UI channel.
using Job = std::function<void()>;

class TaskLauncher {
 public:
  virtual ~TaskLauncher() = default;

  // Starts `job` off the main thread. False when it could not be started
  // (then it never runs and `end` is not marked); a started job marks `end`
  // when it ends, also when it throws.
  virtual bool start(JobSlot slot, Job job, TaskEndHandle end) = 0;
};

}  // namespace orbanite::app
