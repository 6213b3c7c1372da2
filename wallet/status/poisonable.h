// A value behind a blocking lock that remembers a holder failing inside it.
// Once a writer throws while holding the lock, the value may be half-changed,
// so the cell stays marked poisoned for the rest of the process and every
// later holder can see the mark.
#pragma once

#include <mutex>
#include <utility>

namespace orbanite {

template <typename T>
class PoisonableCell {
 public:
  PoisonableCell() = default;
  explicit PoisonableCell(T initial) : value_(std::move(initial)) {}
  PoisonableCell(const PoisonableCell&) = delete;
  PoisonableCell& operator=(const PoisonableCell&) = delete;

  // Runs `change(value)` under the lock. An exception from `change` poisons
  // the cell and is passed on to the caller.
  template <typename Change>
  void write(Change&& change) {
    std::lock_guard lock(mutex_);
    try {
      change(value_, poisoned_);
    } catch (...) {
      poisoned_ = true;
      throw;
    }
  }

  // Runs `look(value, poisoned)` under the lock and gives back its result.
  // A reader does not poison the cell: it can only copy.
  template <typename Look>
  auto read(Look&& look) const {
    std::lock_guard lock(mutex_);
    return look(value_, poisoned_);
  }

  bool poisoned() const {
    std::lock_guard lock(mutex_);
    return poisoned_;
  }

 private:
  mutable std::mutex mutex_;
  T value_{};
  bool poisoned_ = false;
};

}  // namespace orbanite
