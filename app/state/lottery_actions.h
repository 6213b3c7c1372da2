// The lottery screen apart from its drawing: the figures it shows and the
// checks of its button.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/state/wallet_app.h"
#include "primitives/common/amount.h"
#include "wallet/runtime/gui_context.h"

namespace orbanite::app {

// Blocks until the next draw: 10 - (height mod 10), so 10 at a multiple of
// 10; two minutes a block.
std::uint64_t blocks_to_next_draw(std::uint64_t chain_height);
inline std::uint64_t minutes_to_next_draw(std::uint64_t chain_height) { return 2 * blocks_to_next_draw(chain_height); }

// The ticket's price in flames from the coin price, none while unknown.
std::optional<Amount> lottery_ticket_price(const WalletApp& app);
// "{:.9} ORBA" of the price, exactly the flames the ticket will pay.
std::string ticket_price_text(Amount price);

// "🎟 Acheter un Ticket": the wallet unlocked, no ticket purchase still
// running, a known coin price, a price the L1 balance covers; then the
// purchase starts with the price the screen showed.
void submit_lottery_ticket(WalletApp& app, const GuiContext& gui);

}  // namespace orbanite::app
