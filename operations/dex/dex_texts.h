// The French texts of the order-book and HTLC tasks.
#pragma once

#include <string_view>

namespace orbanite::ops::dex_texts {

inline constexpr std::string_view kOrderPlaced = "✅ Ordre placé dans le Dark Pool !";
inline constexpr std::string_view kOrderCancelled = "Ordre annulé avec succès";
inline constexpr std::string_view kBtcLocked = "✅ BTC verrouillé dans le HTLC";
// Put before node_request's failure text.
inline constexpr std::string_view kNodeErrorPrefix = "Erreur node : ";
inline constexpr std::string_view kRefundRequested = "🔙 REMBOURSEMENT ORBA DEMANDÉ !";

}  // namespace orbanite::ops::dex_texts
