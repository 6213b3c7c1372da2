/*
 * Finds an action's JSON name by using its discriminant as the index.
 */
#include "primitives/records/wallet_records.h"

#include "primitives/records/json_traits.h"

namespace orbanite {

std::string_view ons_action_name(OnsAction action) {
  return json::EnumTraits<OnsAction>::names[static_cast<std::size_t>(action)];
}

}  // namespace orbanite
