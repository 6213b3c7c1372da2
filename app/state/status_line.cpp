/*
 * Streams a status line as its text alone, without its kind.
 */
#include "app/state/status_line.h"

#include <ostream>

namespace orbanite::app {

std::ostream& operator<<(std::ostream& out, const StatusLine& line) { return out << line.text(); }

}  // namespace orbanite::app
