// A recipient as the user types it: an address, or a name ending in ".orba"
// that the name directory turns into one.
#pragma once

#include <string>
#include <string_view>

#include "primitives/common/result.h"
#include "wallet/ui/ui_channel.h"

namespace orbanite::ops {

// A ".orba" name looked up in the local copy of the name directory (the
// interface told `lookup_text` first), with the lookup's error when it has
// none; any other text as it is.
Result<std::string> resolve_recipient(std::string recipient, const UiSender& progress, std::string_view lookup_text);

}  // namespace orbanite::ops
