// A shared handle standing for the interface: tasks ask it for a new frame so
// that a message they just sent is applied without waiting for user input.
// Copies share one callback; request_repaint() may be called from any thread.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

namespace orbanite {

class GuiContext {
 public:
  // A context that repaints nothing (tests, tasks started without a window).
  GuiContext() : shared_(std::make_shared<Shared>()) {}
  // `repaint` must itself be safe to call from any thread.
  explicit GuiContext(std::function<void()> repaint) : GuiContext() {
    shared_->repaint = std::move(repaint);
  }

  void request_repaint() const {
    std::lock_guard lock(shared_->mutex);
    if (shared_->repaint) shared_->repaint();
  }

  // Drops the callback for every copy: called when the window goes away, so
  // late tasks do not post to a closed event loop.
  void disconnect() const {
    std::lock_guard lock(shared_->mutex);
    shared_->repaint = nullptr;
  }

 private:
  struct Shared {
    std::mutex mutex;
    std::function<void()> repaint;
  };
  std::shared_ptr<Shared> shared_;
};

}  // namespace orbanite
