// What the name-registry screen does, apart from the drawing: the live
// check of the domain field, the registration record and fee, and the
// purchase.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/state/wallet_app.h"
#include "wallet/runtime/gui_context.h"

namespace orbanite::app {

// The wait between the last edit of the domain field and its check: a name
// typed letter by letter is looked up once.
inline constexpr std::chrono::milliseconds kDomainCheckWait{400};

// True for a domain the screen lets through: more than 5 bytes, ending in
// ".orba" (exact bytes).
bool domain_passes(std::string_view domain);

// An edit changed the field's text: an empty text clears the check, a name
// that does not pass warns, any other schedules a check `kDomainCheckWait`
// after `now`. Every edit makes the answers of earlier checks stale.
void domain_edited(WalletApp& app, MonotonicClock::time_point now);

// Starts the scheduled check once it is due and no check is running (the
// newer one then waits for the older to end; the older's answer is dropped).
// True when started.
bool start_due_domain_check(WalletApp& app, const GuiContext& gui, MonotonicClock::time_point now);

// How long until the scheduled check is due (zero when it is), if one is
// and no check is running (a running one's end brings the next frame).
std::optional<MonotonicClock::duration> domain_check_wait(const WalletApp& app, MonotonicClock::time_point now);

// The colour group of the check's text.
enum class CheckTone : std::uint8_t { kGood, kPending, kBad };
CheckTone domain_check_tone(std::string_view text);

// The registration record: the wallet's bare address for kind "wallet",
// "{address}|{key}" as typed for any other kind. Empty while locked for "wallet".
std::string ons_record_data(const WalletApp& app);

// The fee field as a number (untrimmed), when it reads as one.
std::optional<double> read_fee_number(std::string_view typed);
// The fee in flames: to the nearest flame, at most 2^64 - 1; negative or not
// a number gives 0.
std::uint64_t fee_flames(std::string_view typed);
// "≈ $ {:.8} USD" when the fee reads and a coin price is known.
std::optional<std::string> fee_usd_text(const WalletApp& app);

// "🔥 Enregistrer le Domaine": the checks, then the purchase. While one runs
// the button waits for its result.
void submit_domain_purchase(WalletApp& app, const GuiContext& gui);
bool domain_purchase_running(const WalletApp& app);

}  // namespace orbanite::app
