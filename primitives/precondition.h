// A broken precondition inside the primitives is a programming error of the
// caller. It ends the task that hit it (the task runner catches this type),
// never the process.
#pragma once

#include <stdexcept>
#include <string>

namespace orbanite {

class PreconditionError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

[[noreturn]] void precondition_failed(const std::string& what);

inline void require(bool holds, const char* what) {
  if (!holds) precondition_failed(what);
}

}  // namespace orbanite
