/*
 * Sends names with the ".orba" ending to the directory and returns other text unchanged and
 * unchecked, leaving address validation to the caller.
 */
#include "operations/pipeline/recipient.h"

#include <utility>

#include "wallet/net/ons_directory.h"

namespace orbanite::ops {
namespace {

constexpr std::string_view kOnsSuffix = ".orba";

}  // namespace

bool is_directory_name(std::string_view recipient) { return recipient.ends_with(kOnsSuffix); }

Result<std::string> resolve_recipient(std::string recipient) {
  if (!is_directory_name(recipient)) return recipient;
  return resolve_ons_domain(recipient);
}

}  // namespace orbanite::ops
