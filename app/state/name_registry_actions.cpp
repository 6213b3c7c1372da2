/*
 * Drives the domain field's delayed lookup and turns the typed fee and record into a purchase. An
 * edit raises the serial and sets a due time; start_due_domain_check, called with the current
 * time, later starts the lookup and clears that time. The lookup carries its serial, so its answer
 * can be matched to the text it was made for. The purchase reads the fields again and relies on no
 * lookup result.
 */
#include "app/state/name_registry_actions.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "app/state/jobs.h"
#include "app/state/spending_wallet.h"
#include "app/texts/name_registry_texts.h"
#include "operations/ons/ons_names.h"
#include "primitives/common/amount.h"

namespace orbanite::app {
namespace {

constexpr std::string_view kOnsSuffix = ".orba";
// The comparison with this length is strict, so "a.orba" with 6 bytes is the shortest form that
// passes.
constexpr std::size_t kShortestDomain = 5;  // ".orba" alone is no name

}  // namespace

bool domain_passes(std::string_view domain) {
  return domain.size() > kShortestDomain && domain.ends_with(kOnsSuffix);
}

void domain_edited(WalletApp& app, MonotonicClock::time_point now) {
  WalletSession& session = app.session;
  // Raised even when no check follows, so an answer still on its way cannot overwrite the text set
  // below.
  ++session.domain_check_serial;
  // Drops the earlier schedule; only a name that passes sets a new one, so each further letter
  // pushes the check back.
  session.domain_check_due.reset();
  if (session.domain_input.empty()) {
    session.domain_check_text.clear();
  } else if (!domain_passes(session.domain_input)) {
    session.domain_check_text = std::string(texts::kNamesDomainWarning);
  } else {
    session.domain_check_text = std::string(texts::kNamesChecking);
    session.domain_check_due = now + kDomainCheckWait;
  }
}

bool start_due_domain_check(WalletApp& app, const GuiContext& gui, MonotonicClock::time_point now) {
  WalletSession& session = app.session;
  if (!session.domain_check_due || now < *session.domain_check_due) return false;
  // The due time stays set here, so a later call starts the check once the slot is free.
  if (app.jobs.busy(JobSlot::kDomainCheck)) return false;
  // Empty while locked, so names can be looked up without an open wallet.
  std::string own_address = session.wallet_keys ? session.wallet_keys->orba_address : std::string();
  const bool started =
      start_job(app, JobSlot::kDomainCheck,
                [name = session.domain_input, own = std::move(own_address), serial = session.domain_check_serial,
                 sender = app.ui_sender, gui]() mutable {
                  // The repaint is asked for after the task has returned, so that a frame follows
                  // its answer.
                  ops::check_domain_task(std::move(name), std::move(own), serial, sender);
                  gui.request_repaint();
                });
  // A refused start keeps the due time, and the next call tries again.
  if (started) session.domain_check_due.reset();
  return started;
}

std::optional<MonotonicClock::duration> domain_check_wait(const WalletApp& app, MonotonicClock::time_point now) {
  // A check still running asks for its own frame when it ends.
  if (!app.session.domain_check_due || app.jobs.busy(JobSlot::kDomainCheck)) return std::nullopt;
  if (now >= *app.session.domain_check_due) return MonotonicClock::duration::zero();
  return *app.session.domain_check_due - now;
}

// Sorts by the leading emoji of the text, so a changed wording keeps its colour as long as its
// first symbol stays. Text with any other start, empty text included, is kBad.
CheckTone domain_check_tone(std::string_view text) {
  if (text.starts_with("✅") || text.starts_with("👤")) return CheckTone::kGood;
  // The warning sign counts only with its emoji selector: the screen's own
  // warning, without it, shows red.
  if (text.starts_with("⚠️") || text.starts_with("🔍")) return CheckTone::kPending;
  return CheckTone::kBad;
}

std::string ons_record_data(const WalletApp& app) {
  const WalletSession& session = app.session;
  if (session.ons_record_kind == "wallet") return session.wallet_keys ? session.wallet_keys->orba_address : "";
  return session.relay_address_input + "|" + session.relay_key_input;
}

// from_chars reads a minus sign but no plus, hence the plus is removed by hand.
std::optional<double> read_fee_number(std::string_view typed) {
  // One optional sign, "+" included, then the number; no white space.
  std::string_view number = typed;
  if (number.starts_with('+')) {
    number.remove_prefix(1);
    // Otherwise "+-5" would read as -5.
    if (number.starts_with('-')) return std::nullopt;
  }
  if (number.empty()) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  // The whole text must be used up: "12abc" stops after "12" and is refused, as is a number
  // outside the range of a double.
  if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
  return value;
}

std::uint64_t fee_flames(std::string_view typed) {
  const auto number = read_fee_number(typed);
  // from_chars also accepts "nan" and "inf". NaN needs its own test because it is not <= 0, and
  // infinity is capped on the next line.
  if (!number || std::isnan(*number) || *number <= 0) return 0;
  if (std::isinf(*number)) return std::numeric_limits<std::uint64_t>::max();
  // Exact from the typed decimals; beyond the range, the largest amount.
  if (auto exact = parse_amount(typed, CoinUnit::kFlames)) return exact->units();
  // Reached when parse_amount does not take the text. One coin is 1e9 flames, so 0.5 gives
  // 500000000.
  return saturating_u64(*number * 1e9);
}

std::optional<std::string> fee_usd_text(const WalletApp& app) {
  const auto number = read_fee_number(app.session.domain_amount);
  // Written as a negated comparison so that a NaN price gives no text either.
  if (!number || !(app.coin_price_usd > 0)) return std::nullopt;
  return std::string(texts::kNamesFeeUsdBefore) + format_decimal_fixed(app.coin_price_usd * *number, 8) +
         std::string(texts::kNamesFeeUsdAfter);
}

bool domain_purchase_running(const WalletApp& app) { return app.jobs.busy(JobSlot::kOnsPurchase); }

void submit_domain_purchase(WalletApp& app, const GuiContext& gui) {
  if (domain_purchase_running(app)) return;
  WalletSession& session = app.session;
  // The keys are tested before the request below, which dereferences the spending wallet.
  if (!session.wallet_keys || !read_fee_number(session.domain_amount)) {
    app.status_line = std::string(texts::kNamesInvalidAmount);
    return;
  }
  if (!domain_passes(session.domain_input)) {
    app.status_line = std::string(texts::kNamesInvalidDomain);
    return;
  }
  // Record, fee and name are taken at the click, so later edits do not reach the running purchase.
  ops::DomainPurchase purchase{session.domain_input, ons_record_data(app), fee_flames(session.domain_amount),
                               *spending_wallet(app)};
  start_operation(app, JobSlot::kOnsPurchase, gui, texts::kNamesPurchaseStarted,
                  [purchase = std::move(purchase)]() mutable { return ops::buy_domain_task(std::move(purchase)); });
}

}  // namespace orbanite::app
