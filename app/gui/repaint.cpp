/*
 * Keeps the earliest requested deadline and an immediate flag, from which the caller learns
 * whether to draw or how long to sleep.
 */
#include "app/gui/repaint.h"

#include <algorithm>

namespace orbanite::gui {

void RepaintScheduler::request_after(Clock::duration delay, Clock::time_point now) {
  const Clock::time_point at = now + delay;
  if (!deadline_ || at < *deadline_) deadline_ = at;
}

bool RepaintScheduler::frame_due(Clock::time_point now) const {
  return immediate_ || (deadline_ && *deadline_ <= now);
}

RepaintScheduler::Clock::duration RepaintScheduler::wait_time(Clock::time_point now, Clock::duration longest) const {
  if (frame_due(now)) return Clock::duration::zero();
  if (!deadline_) return longest;
  // The deadline still lies ahead here: 300 ms away with a `longest` of 1 s gives 300 ms.
  return std::min(longest, *deadline_ - now);
}

void RepaintScheduler::frame_started() {
  immediate_ = false;
  deadline_.reset();
}

}  // namespace orbanite::gui
