// The French texts of the lottery ticket.
#pragma once

#include <string_view>

namespace orbanite::ops::texts {

// "{}": the new WOTS index.
inline constexpr std::string_view kTicketBoughtBefore = "✅ Ticket de loto acheté ! (Nouvel index : ";
inline constexpr std::string_view kTicketBoughtAfter = ")";
// "{}": the target in ORBA with nine decimals.
inline constexpr std::string_view kTicketShortfallHead = "❌ Fonds insuffisants. Besoin : ";
inline constexpr std::string_view kTicketShortfallTail = " ORBA";
inline constexpr std::string_view kInfoUnreadable = "Erreur INFO";
inline constexpr std::string_view kNoDrawLeft = "Erreur INFO : hauteur de chaîne hors limites";

}  // namespace orbanite::ops::texts
