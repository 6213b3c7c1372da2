// The lottery screen: the jackpot, the countdown to the next draw, and the
// ticket at 0.10 USD of ORBA, priced from the known coin price only.
#include "app/state/jobs.h"
#include "app/state/lottery_actions.h"
#include "app/texts/lottery_texts.h"
#include "app/texts/screen_texts.h"
#include "app/ui/screens.h"

namespace orbanite::app::ui {
namespace {

const ImVec4 kGold = rgb(255, 215, 0);

void lottery_panel(WalletApp& app, const Style& style, const GuiContext& gui) {
  const Amount jackpot = Amount::from_units(app.jackpot);
  const double jackpot_orba = amount_to_coins(jackpot, CoinUnit::kFlames);
  text(texts::kJackpotLabel, kGrey, style.font(14));
  text(format_amount_fixed(jackpot, CoinUnit::kFlames, 9) + std::string(texts::kOrbaSuffix), kGold, style.font(32, true));
  // No coin price read yet: the jackpot's worth is unknown, not 0.
  text(app.coin_price_usd > 0 || app.jackpot == 0
           ? std::string(texts::kEstimatePrefix) + format_decimal_fixed(app.coin_price_usd * jackpot_orba, 2) +
                 std::string(texts::kUsdSuffix)
           : std::string(texts::kEstimateUnknown),
       kGrey);
  space(15);
  text(std::string(texts::kCountdownBefore) + std::to_string(blocks_to_next_draw(app.chain_height)) +
           std::string(texts::kCountdownMiddle) + std::to_string(minutes_to_next_draw(app.chain_height)) +
           std::string(texts::kCountdownAfter),
       kCyan);
  space(20);
  ImGui::Separator();
  space(20);
  text(texts::kTicketPriceLabel, gui::to_float(style.colors.soft_text));
  // What the button will pay, to the flame; no guess while the coin price
  // is unknown.
  if (const std::optional<Amount> price = lottery_ticket_price(app)) {
    text(ticket_price_text(*price), kCyan, style.font(24));
  } else {
    text(texts::kTicketPriceUnknown, kOrange, style.font(18));
  }
  space(30);
  if (slot_button(app, JobSlot::kLotteryTicket, texts::kBuyTicket, ImVec2(250, 50))) submit_lottery_ticket(app, gui);
}

}  // namespace

void lottery_screen(WalletApp& app, const Style& style, const GuiContext& gui) {
  heading(style, texts::kLotteryHeading);
  space(15);
  lottery_panel(app, style, gui);
  status_line(app.status_line, kRed, 15);
}

}  // namespace orbanite::app::ui
