// Texts of the name-registry screen.
#pragma once

#include <string_view>

namespace orbanite::app::texts {

inline constexpr std::string_view kNamesIntro =
    "Achetez un domaine en .orba sur le réseau L2. Utilisez-le pour remplacer votre longue adresse de "
    "portefeuille, ou pour déclarer publiquement votre propre serveur de routage (Mixnet).";
inline constexpr std::string_view kNamesKindWallet = "👛 Alias de Portefeuille";
inline constexpr std::string_view kNamesKindServer = "🖥 Serveur Relais (Mixnet)";
inline constexpr std::string_view kNamesDomainLabel = "Nom de domaine souhaité (doit finir par .orba) :";
inline constexpr std::string_view kNamesDomainHint = "ex: orbay.orba";
// For a suffix with nothing before it: ".orba" alone has the required ending but names nothing,
// while "orbay.orba" carries the name "orbay".
inline constexpr std::string_view kNamesDomainWarning = "⚠ Entrez un nom avant .orba (ex: orbay.orba)";
inline constexpr std::string_view kNamesChecking = "🔍 Vérification...";
inline constexpr std::string_view kNamesRelayAddressLabel = "IP et Port de votre Nœud (Clearnet ou Tor) :";
// The example host lies in a range reserved for documentation, so copying it as it stands reaches
// no real node.
inline constexpr std::string_view kNamesRelayAddressHint = "ex: 203.0.113.7:8000";
inline constexpr std::string_view kNamesRelayKeyLabel = "Clé Publique Kyber de votre Nœud (node_kyber.pub) :";
inline constexpr std::string_view kNamesRelayKeyHint = "ex: 82c681...";
inline constexpr std::string_view kNamesFeeLabel = "Enchère / Frais d'enregistrement (ORBA sur L2) :";
// In ORBA: 0.0000015 is 1500 flames at 1,000,000,000 flames per ORBA. It is only a text, so
// editing it does not change which fees are accepted.
inline constexpr std::string_view kNamesFeeHint = "Min: 0.0000015";
// "≈ $ {:.8} USD"
inline constexpr std::string_view kNamesFeeUsdBefore = "≈ $ ";
// The number before this has eight decimals because fees can be tiny: 0.0000015 ORBA at 2 dollars
// is 0.00000300, which two decimals would show as 0.00.
inline constexpr std::string_view kNamesFeeUsdAfter = " USD";
inline constexpr std::string_view kNamesRegister = "🔥 Enregistrer le Domaine";
inline constexpr std::string_view kNamesInvalidAmount = "❌ Montant invalide ou portefeuille verrouillé.";
inline constexpr std::string_view kNamesInvalidDomain = "❌ Le nom de domaine est invalide (trop court).";
inline constexpr std::string_view kNamesPurchaseStarted = "Création de la transaction ONS en cours...";

}  // namespace orbanite::app::texts
