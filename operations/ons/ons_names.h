// ONS names: the availability check of a typed name and its purchase from
// the name-service sequencer, which the wallet reaches directly with the
// shared HTTP client (never through the node or the relay).
//
// The purchase signs an OnsRequest with the account's authorised WOTS key and
// announces the next key. Both keys belong to the wallet's one index space,
// so they are taken under the wallet's spend lock through the key cursor and
// recorded as used, with the signed request itself, before the request
// leaves the machine: whatever the post's fate, neither key signs anything
// else. A purchase that finds its key already behind a signed request sends
// that same request again, and refuses any other.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "operations/common/outcome.h"
#include "operations/pipeline/send_pipeline.h"
#include "primitives/common/bytes.h"
#include "wallet/ui/ui_channel.h"

namespace orbanite::ops {

// How far the search for the authorised key looks: indexes 0 to 999.
inline constexpr std::uint32_t kOnsKeySearchLength = 1000;

// The check's text for `name`: free, this wallet's (the registered text holds
// `own_address`; an empty address holds nothing), taken, or the directory
// could not be downloaded.
std::string check_domain(std::string_view name, std::string_view own_address);

// Runs the check and sends UiMessage::DomainChecked with `serial`, by which
// the interface knows the answer of its newest check.
void check_domain_task(std::string name, std::string own_address, std::uint64_t serial, const UiSender& ui_sender);

// The index below `count` whose public key text is `authorized_key`, the key
// pairs made over the cores a batch at a time.
std::optional<std::uint32_t> find_authorized_key(ByteView seed, std::string_view authorized_key,
                                                 std::uint32_t count = kOnsKeySearchLength);

struct DomainPurchase {
  std::string domain_name;  // as typed
  std::string record_data;  // as the screen built it
  std::uint64_t fee = 0;    // flames
  SpendingWallet wallet;
};

// The purchase: success "✅ Réservation réussie ! '{}' vous appartient.", or
// the failure text; once keys were burned, the next free WOTS index.
Outcome buy_domain_task(DomainPurchase purchase);

}  // namespace orbanite::ops
