// When the next frame is due. The application asks for a frame some time
// ahead ("repaint after 1 second"); tasks ask for one from any thread through
// the GuiContext handle, which wakes the event loop. Between frames the loop
// sleeps in the event wait instead of spinning.
#pragma once

#include <chrono>
#include <optional>

namespace orbanite::gui {

class RepaintScheduler {
 public:
  using Clock = std::chrono::steady_clock;

  // Asks for a frame no later than `delay` after `now`; an earlier request
  // stands.
  void request_after(Clock::duration delay, Clock::time_point now);
  // Asks for a frame as soon as possible (input arrived, or a task asked).
  void request_now() { immediate_ = true; }

  bool frame_due(Clock::time_point now) const;
  // How long the event wait may sleep from `now`; at most `longest`.
  Clock::duration wait_time(Clock::time_point now, Clock::duration longest) const;

  // A frame begins: every request it satisfies is forgotten (the frame asks
  // again for what it needs next).
  void frame_started();

 private:
  std::optional<Clock::time_point> deadline_;
  bool immediate_ = false;
};

}  // namespace orbanite::gui
