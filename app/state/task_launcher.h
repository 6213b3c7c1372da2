// How the interface starts work off the main thread: every job runs on a
// named slot, and a slot runs one job at a time. The state layer sees only
// this interface, so the tests drive it with a recording fake and the
// program with the task runtime (app/tasks/).
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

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

// Whether a slot's job posts to the node or another party (an order, a
// spend, a message...): a second press soon after the first would post twice.
constexpr bool posts(JobSlot slot) {
  switch (slot) {
    case JobSlot::kTransfer:
    case JobSlot::kBtcPayment:
    case JobSlot::kDexOrder:
    case JobSlot::kDexCancel:
    case JobSlot::kDexLock:
    case JobSlot::kDexRefund:
    case JobSlot::kLotteryTicket:
    case JobSlot::kMessage:
    case JobSlot::kNotary:
    case JobSlot::kStake:
    case JobSlot::kUnstake:
    case JobSlot::kBridge:
    case JobSlot::kOnsPurchase:
      return true;
    default:
      return false;
  }
}

// How long a posting slot stays busy after its job started, however soon
// the job ends: longer than a double click.
inline constexpr std::chrono::milliseconds kRepressGuard{1000};

// The end signal of the job running on each slot (empty: the slot is free),
// and when each posting slot last started one.
struct JobSlots {
  using Clock = std::chrono::steady_clock;

  std::array<TaskEndHandle, kJobSlotCount> running{};
  std::array<std::optional<Clock::time_point>, kJobSlotCount> started_at{};
  // The time the repress guard reads; the tests drive it.
  std::function<Clock::time_point()> now = [] { return Clock::now(); };

  TaskEndHandle& operator[](JobSlot slot) { return running[static_cast<std::size_t>(slot)]; }
  const TaskEndHandle& operator[](JobSlot slot) const { return running[static_cast<std::size_t>(slot)]; }
  // A job was started on the slot and has not ended (once it has ended,
  // everything it sent is in the channel ahead of anything a new job
  // sends), or it posts and started less than kRepressGuard ago.
  bool busy(JobSlot slot) const {
    const TaskEndHandle& end = (*this)[slot];
    if (end && !end->ended()) return true;
    const std::optional<Clock::time_point>& started = started_at[static_cast<std::size_t>(slot)];
    return started && now() - *started < kRepressGuard;
  }
  // Takes in the job just started on `slot`.
  void start(JobSlot slot, TaskEndHandle end) {
    (*this)[slot] = std::move(end);
    if (posts(slot)) started_at[static_cast<std::size_t>(slot)] = now();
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
