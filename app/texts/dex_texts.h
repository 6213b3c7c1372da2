// Texts of the DEX screen.
#pragma once

#include <string_view>

namespace orbanite::app::texts {

// Order entry.
inline constexpr std::string_view kPlaceOrderHeading = "📝 Placer un Ordre";
inline constexpr std::string_view kSideBuy = "₿ ACHETER ORBA (Payer BTC)";
inline constexpr std::string_view kSideSell = "⚡ VENDRE ORBA (Recevoir BTC)";
inline constexpr std::string_view kAmountLabel = "Montant (ORBA) :";
inline constexpr std::string_view kPriceLabel = "Prix (Sats/ORBA) :";
inline constexpr std::string_view kSubmitOrder = "🚀 Soumettre l'ordre au réseau";
inline constexpr std::string_view kInvalidOrderFields = "❌ Champs invalides ou montants incorrects.";
// "❌ Solde ORBA insuffisant. Requis : {:.3} ORBA".
inline constexpr std::string_view kOrbaShortBefore = "❌ Solde ORBA insuffisant. Requis : ";
inline constexpr std::string_view kOrbaShortAfter = " ORBA";
// An order of nothing is refused: an amount of less than one flame, a price
// of less than one whole satoshi, or either not a finite number.
inline constexpr std::string_view kOrderAmountNotPositive = "❌ Le montant doit être un nombre supérieur à 0 ORBA.";
inline constexpr std::string_view kOrderPriceTooLow = "❌ Le prix doit être un nombre d'au moins 1 Sat/ORBA.";
// A buy order's secret is its only claim on the ORBA: no order without it on disk.
inline constexpr std::string_view kSecretNotSaved = "❌ Secret du swap non enregistré, ordre non envoyé : ";

// Progress texts of the tasks.
inline constexpr std::string_view kSendingOrder = "Envoi de l'ordre...";
inline constexpr std::string_view kCancellingOrder = "Annulation de l'ordre...";
inline constexpr std::string_view kLockingBtc = "Envoi des BTC vers le contrat HTLC...";
inline constexpr std::string_view kLockingOrba = "Création du HTLC Quantique en cours...";
inline constexpr std::string_view kRefundingOrba = "Demande de remboursement ORBA...";

// Swap list.
inline constexpr std::string_view kSwapsHeading = "🔐 Mes Swaps Atomiques en cours";
inline constexpr std::string_view kNoSwaps = "Aucun swap en cours.";
inline constexpr std::string_view kRoleBuyer = "🔴 ACHETEUR (Vous payez BTC, recevez ORBA)";
inline constexpr std::string_view kRoleSeller = "🔴 VENDEUR (Vous payez ORBA, recevez BTC)";
inline constexpr std::string_view kSwapAmountBefore = "Montant : ";
inline constexpr std::string_view kOrbaAfter = " ORBA";
inline constexpr std::string_view kUsdInBracketsBefore = "(≈ $ ";
inline constexpr std::string_view kUsdInBracketsAfter = ")";
inline constexpr std::string_view kUsdUnknownInBrackets = "(≈ $ inconnu)";  // no price known yet
inline constexpr std::string_view kSwapArrow = "↔";
inline constexpr std::string_view kSatsAfter = " Sats";
inline constexpr std::string_view kHtlcHashBefore = "Hash HTLC : ";
inline constexpr std::string_view kHtlcHashAfter = "...";
inline constexpr std::string_view kLockBtc = "1. Verrouiller mes BTC";
inline constexpr std::string_view kWaitingOrbaDeposit = "👁 Watchtower en attente du dépôt ORBA...";
inline constexpr std::string_view kLockOrba = "1. Verrouiller mes ORBA";
inline constexpr std::string_view kRefundOrba = "🔙 Remboursement ORBA";
inline constexpr std::string_view kRefundHint = "Si le délai HTLC est dépassé";
inline constexpr std::string_view kWaitingBuyerSecret = "👁 Attente du secret acheteur...";

// Order book.
inline constexpr std::string_view kBookHeading = "📖 Carnet d'Ordres Public";
inline constexpr std::string_view kEmptyBook = "Le carnet d'ordres est vide.";
// Ends in a space, so the price follows it directly.
inline constexpr std::string_view kPriceBefore = "@ ";
// An icon without words; the hint below says in words that it cancels the user's own order.
inline constexpr std::string_view kCancelOrder = "🗑";
inline constexpr std::string_view kCancelOrderHint = "Annuler mon ordre";

}  // namespace orbanite::app::texts
