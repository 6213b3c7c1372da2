// A recipient as the user types it: an address, or a name ending in ".orba"
// that the name directory turns into one.
#pragma once

#include <string>
#include <string_view>

#include "primitives/common/result.h"

namespace orbanite::ops {

// Whether `recipient` is a name the directory turns into an address: it ends
// in ".orba", exactly. The screens show the lookup as the start text of the
// job that sends to it.
bool is_directory_name(std::string_view recipient);

// A ".orba" name looked up in the local copy of the name directory, with the
// lookup's error when it has none; any other text as it is.
Result<std::string> resolve_recipient(std::string recipient);

}  // namespace orbanite::ops
