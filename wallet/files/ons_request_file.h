// "{wallet}_ons_requests.json": every name-service request the wallet has
// signed, written before the request is posted. The key that signs such a
// request may sign nothing else, so a later purchase consults this list: the
// same request may be sent again as it was signed, a different one with the
// same key never.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "primitives/common/result.h"
#include "primitives/records/wallet_records.h"

namespace orbanite {

// The signed requests, oldest first; empty when there is no file. A file that
// is there but does not read fails: a purchase must not sign blind.
Result<std::vector<OnsRequest>> load_signed_ons_requests(std::string_view wallet);

// Appends `request` to the list (atomically), under the wallet folder's
// exclusive lock so that two processes appending at once keep both. When
// the list already holds a request signed by the same key (another purchase
// recorded it meanwhile), nothing is written and that request is given
// back: only it may be sent. Fails when the file does not read or cannot be
// written.
Result<std::optional<OnsRequest>> record_signed_ons_request(std::string_view wallet, const OnsRequest& request);

// The request of the list signed by `sender_pubkey`, if any.
std::optional<OnsRequest> signed_ons_request_by(const std::vector<OnsRequest>& requests,
                                                std::string_view sender_pubkey);

}  // namespace orbanite
