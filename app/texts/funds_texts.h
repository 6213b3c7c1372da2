// Texts of the dashboard, history and send screens and of the dashboard's
// address rows. Templates with one value are split around it.
#pragma once

#include <cstddef>
#include <string_view>

namespace orbanite::app::texts {

// Figures, around a number written with fixed decimals.
inline constexpr std::string_view kDollarPrefix = "$ ";        // "$ {:.2} USD"
inline constexpr std::string_view kUsdSuffix = " USD";
inline constexpr std::string_view kEstimatePrefix = "≈ $ ";    // "≈ $ {:.2} USD"
inline constexpr std::string_view kPricePrefix = "Prix : $ ";  // "Prix : $ {:.4}", "{:.2}" for BTC
// No price is known yet (none read this session).
inline constexpr std::string_view kPriceUnknown = "Prix : inconnu";
inline constexpr std::string_view kEstimateUnknown = "≈ $ inconnu";
inline constexpr std::string_view kTotalUnknown = "$ inconnu";
inline constexpr std::string_view kOrbaSuffix = " ORBA";
inline constexpr std::string_view kBtcSuffix = " BTC";

// Dashboard.
inline constexpr std::string_view kSyncing = "🔄 Synchronisation en cours...";
inline constexpr std::string_view kSupplyPrefix = "🌍 Supply : ";
inline constexpr std::string_view kJackpotPrefix = "🎰 Jackpot : ";
inline constexpr std::string_view kCardL1 = "⚡ ORBANITE L1 (Testnet)";
inline constexpr std::string_view kCardL2 = "🌐 ORBANITE L2 (Testnet)";
inline constexpr std::string_view kCardOns = "🏷 REGISTRE ONS L2 (Testnet)";
inline constexpr std::string_view kCardBtc = "₿ BITCOIN (Testnet)";
// An address longer than this many characters is shown as its start and "...".
inline constexpr std::size_t kShownAddressLength = 16;
inline constexpr std::string_view kShortenedSuffix = "...";

// Address rows.
inline constexpr std::string_view kCopyAddress = "📋 Copier";
inline constexpr std::string_view kAddressQr = "📱 QR";
inline constexpr std::string_view kAddressCopied = "Adresse copiée dans le presse-papier !";

// History.
inline constexpr std::string_view kNetworkL1Choice = "⚡ Réseau L1";
inline constexpr std::string_view kNetworkL2Choice = "🌐 Réseau L2";
inline constexpr std::string_view kNetworkL1 = "L1";
inline constexpr std::string_view kNetworkL2 = "L2";
inline constexpr std::string_view kHistorySearching = " Recherche des nouvelles transactions...";
inline constexpr std::string_view kHistoryExploring = "Exploration de la blockchain en cours...";
inline constexpr std::string_view kHistoryEmpty = "Aucune transaction trouvée sur ce réseau.";
inline constexpr std::string_view kSourcePrefix = "Source: ";
// A label holding this word is drawn green: the output is still unspent.
inline constexpr std::string_view kAvailableState = "Disponible";

// Send screen.
inline constexpr std::string_view kAssetOrbaChoice = "⚡ ORBANITE";
inline constexpr std::string_view kAssetBtcChoice = "₿ BITCOIN";
inline constexpr std::string_view kRecipientOrbaLabel = "Adresse Kyber du destinataire :";
inline constexpr std::string_view kRecipientBtcLabel = "Adresse Bitcoin du destinataire (Testnet) :";
inline constexpr std::string_view kRecipientOrbaHint = "pq_orba_... ou L2_ORBA_...";
inline constexpr std::string_view kRecipientBtcHint = "tb1... ou m...";
inline constexpr std::string_view kScan = "📷 Scanner";
inline constexpr std::string_view kAmountLabelBefore = "Montant (";  // "Montant ({}) :"
inline constexpr std::string_view kAmountLabelAfter = ") :";
inline constexpr std::string_view kAmountHint = "0.0";
inline constexpr std::string_view kSpendFromL2 = "Dépenser depuis mon solde L2";
inline constexpr std::string_view kSendToL2 = "Envoyer vers le réseau L2 du destinataire";
inline constexpr std::string_view kSignAndSend = "🔥 Signer et Envoyer";
inline constexpr std::string_view kInvalidAmountOrLocked = "❌ Erreur: Montant invalide ou portefeuille verrouillé.";
inline constexpr std::string_view kCreatingBtcPayment = "Création de la transaction Bitcoin via Tor...";
inline constexpr std::string_view kCreatingTransfer = "Création de la transaction quantique...";

}  // namespace orbanite::app::texts
