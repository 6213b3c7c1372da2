/*
 * Returns a typed recipient unchanged unless it ends in ".orba", in which case the progress text
 * goes out before the lookup, whose value or error is passed on.
 */
#include "operations/pipeline/recipient.h"

#include <utility>

#include "wallet/net/ons_directory.h"

namespace orbanite::ops {
namespace {

constexpr std::string_view kOnsSuffix = ".orba";

}  // namespace

Result<std::string> resolve_recipient(std::string recipient, const UiSender& progress, std::string_view lookup_text) {
  if (!recipient.ends_with(kOnsSuffix)) return recipient;
  (void)progress.send(UiMessage::Success{std::string(lookup_text)});
  return resolve_ons_domain(recipient);
}

}  // namespace orbanite::ops
