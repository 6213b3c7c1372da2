// Texts of the lottery screen.
#pragma once

#include <string_view>

// " ORBA" and "≈ $ {:.2} USD" are the dashboard's figures.
#include "app/texts/funds_texts.h"

namespace orbanite::app::texts {

inline constexpr std::string_view kJackpotLabel = "JACKPOT ACTUEL";
// "⏳ Prochain tirage dans : {} blocs (~{} min)"
inline constexpr std::string_view kCountdownBefore = "⏳ Prochain tirage dans : ";
inline constexpr std::string_view kCountdownMiddle = " blocs (~";
inline constexpr std::string_view kCountdownAfter = " min)";
inline constexpr std::string_view kTicketPriceLabel = "Prix d'un ticket (Fixé à 0.10$) :";
// Shown in place of the price while the coin price is not known.
inline constexpr std::string_view kTicketPriceUnknown = "Cours de l'ORBA inconnu";
inline constexpr std::string_view kBuyTicket = "🎟 Acheter un Ticket";

inline constexpr std::string_view kLotteryLocked = "❌ Portefeuille non déverrouillé.";
inline constexpr std::string_view kLotteryNoPrice =
    "❌ Cours de l'ORBA inconnu : le prix du ticket ne peut pas être calculé. Réessayez après l'actualisation.";
// "❌ Solde L1 insuffisant. Requis : {:.3} ORBA"
inline constexpr std::string_view kLotteryShortBefore = "❌ Solde L1 insuffisant. Requis : ";
inline constexpr std::string_view kLotteryShortAfter = " ORBA";
inline constexpr std::string_view kLotteryBuying = "Création du ticket quantique en cours...";

}  // namespace orbanite::app::texts
