/*
 * Turns the message of a failed require() into a thrown PreconditionError.
 */
#include "primitives/precondition.h"

namespace orbanite {

void precondition_failed(const std::string& what) { throw PreconditionError(what); }

}  // namespace orbanite
