// A bounded multi-producer, single-consumer queue. A send blocks while the
// queue is full; once the receiver is gone every send fails and hands the
// value back. Values from one sender arrive in the order they were sent.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace orbanite {

template <typename T>
class Sender;
template <typename T>
class Receiver;
template <typename T>
std::pair<Sender<T>, Receiver<T>> make_channel(std::size_t capacity);

namespace channel_detail {

template <typename T>
struct Shared {
  explicit Shared(std::size_t capacity) : capacity(capacity) {}
  std::mutex mutex;
  std::condition_variable not_full;
  std::condition_variable not_empty;
  std::deque<T> queue;
  std::size_t capacity;
  std::size_t senders = 0;
  bool receiver_alive = true;
};

}  // namespace channel_detail

// What a send gives back: delivered, or the value itself when the receiving
// end is gone.
template <typename T>
struct SendOutcome {
  std::optional<T> returned;
  bool delivered() const { return !returned.has_value(); }
  explicit operator bool() const { return delivered(); }
};

template <typename T>
class Sender {
 public:
  // Connected to nothing: every send fails and hands the value back.
  Sender() = default;
  Sender(const Sender& other) : shared_(other.shared_) { attach(); }
  Sender& operator=(const Sender& other) {
    if (this != &other) {
      detach();
      shared_ = other.shared_;
      attach();
    }
    return *this;
  }
  Sender(Sender&& other) noexcept = default;
  Sender& operator=(Sender&& other) noexcept {
    if (this != &other) {
      detach();
      shared_ = std::move(other.shared_);
    }
    return *this;
  }
  ~Sender() { detach(); }

  // Waits while the queue is full. Fails, giving `value` back, when the
  // receiver is gone (also while waiting).
  SendOutcome<T> send(T value) const {
    if (!shared_) return {std::move(value)};
    std::unique_lock lock(shared_->mutex);
    shared_->not_full.wait(lock, [&] {
      return !shared_->receiver_alive || shared_->queue.size() < shared_->capacity;
    });
    if (!shared_->receiver_alive) return {std::move(value)};
    shared_->queue.push_back(std::move(value));
    lock.unlock();
    shared_->not_empty.notify_one();
    return {};
  }

  bool receiver_alive() const {
    if (!shared_) return false;
    std::lock_guard lock(shared_->mutex);
    return shared_->receiver_alive;
  }

 private:
  friend std::pair<Sender<T>, Receiver<T>> make_channel<T>(std::size_t capacity);

  explicit Sender(std::shared_ptr<channel_detail::Shared<T>> shared) : shared_(std::move(shared)) { attach(); }

  void attach() {
    if (!shared_) return;
    std::lock_guard lock(shared_->mutex);
    ++shared_->senders;
  }
  void detach() {
    if (!shared_) return;
    {
      std::lock_guard lock(shared_->mutex);
      --shared_->senders;
    }
    shared_->not_empty.notify_all();
    shared_.reset();
  }

  std::shared_ptr<channel_detail::Shared<T>> shared_;
};

template <typename T>
class Receiver {
 public:
  // Connected to nothing: never gives a value.
  Receiver() = default;
  Receiver(Receiver&& other) noexcept = default;
  Receiver& operator=(Receiver&& other) noexcept {
    if (this != &other) {
      close();
      shared_ = std::move(other.shared_);
    }
    return *this;
  }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() { close(); }

  // The oldest pending value, without waiting; empty when none is pending.
  std::optional<T> try_receive() {
    if (!shared_) return std::nullopt;
    std::unique_lock lock(shared_->mutex);
    return take(lock);
  }

  // Waits up to `timeout` for a value; empty on time-out, or at once when
  // the queue is empty and every sender is gone.
  std::optional<T> receive_for(std::chrono::milliseconds timeout) {
    if (!shared_) return std::nullopt;
    std::unique_lock lock(shared_->mutex);
    shared_->not_empty.wait_for(lock, timeout, [&] { return !shared_->queue.empty() || shared_->senders == 0; });
    return take(lock);
  }

  std::size_t pending() const {
    if (!shared_) return 0;
    std::lock_guard lock(shared_->mutex);
    return shared_->queue.size();
  }

 private:
  friend std::pair<Sender<T>, Receiver<T>> make_channel<T>(std::size_t capacity);

  explicit Receiver(std::shared_ptr<channel_detail::Shared<T>> shared) : shared_(std::move(shared)) {}

  std::optional<T> take(std::unique_lock<std::mutex>& lock) {
    if (shared_->queue.empty()) return std::nullopt;
    std::optional<T> value(std::move(shared_->queue.front()));
    shared_->queue.pop_front();
    lock.unlock();
    shared_->not_full.notify_one();
    return value;
  }

  // Wakes every waiting sender so it fails instead of waiting for ever, and
  // drops what was still queued.
  void close() {
    if (!shared_) return;
    std::deque<T> dropped;
    {
      std::lock_guard lock(shared_->mutex);
      shared_->receiver_alive = false;
      dropped.swap(shared_->queue);
    }
    shared_->not_full.notify_all();
    shared_.reset();
  }

  std::shared_ptr<channel_detail::Shared<T>> shared_;
};

template <typename T>
std::pair<Sender<T>, Receiver<T>> make_channel(std::size_t capacity) {
  auto shared = std::make_shared<channel_detail::Shared<T>>(capacity == 0 ? 1 : capacity);
  return {Sender<T>(shared), Receiver<T>(shared)};
}

}  // namespace orbanite
