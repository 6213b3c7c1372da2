// The French texts of the encrypted memos: messages and document proofs.
#pragma once

#include <string_view>

namespace orbanite::ops::texts {

inline constexpr std::string_view kMemoLookup = "🔍 Recherche locale (OpSec)...";
// "{}": the WOTS index the result hands back.
inline constexpr std::string_view kMessageSentBefore = "✅ Message envoyé ! (Index WOTS: ";
inline constexpr std::string_view kProofSentBefore = "✅ Preuve d'Existence gravée ! (Index WOTS: ";
inline constexpr std::string_view kMemoSentAfter = ")";
inline constexpr std::string_view kMemoShortfall = "❌ Fonds insuffisants pour payer les frais réseau.";
// "{}": the content's length in bytes; the limit follows.
inline constexpr std::string_view kMemoTooLongHead = "❌ Message trop long : ";
inline constexpr std::string_view kMemoTooLongTail = " octets (4096 au plus).";

}  // namespace orbanite::ops::texts
