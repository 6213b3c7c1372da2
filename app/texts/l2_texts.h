// Texts of the sequencers and bridge screens.
#pragma once

#include <string_view>

namespace orbanite::app::texts {

// Sequencers screen.
inline constexpr std::string_view kSequencersIntro =
    "Verrouillez une caution en ORBA sur le L1 pour gagner le droit d'ancrer les blocs de votre propre blockchain "
    "(L2). Le moteur VRF du L1 choisira aléatoirement les séquenceurs actifs à chaque tour.";
// Taking a bond back needs this name too, as kUnstakeNameMissing says, so the label must not read
// as if it served staking alone.
inline constexpr std::string_view kL2NameLabel = "Nom de la Blockchain L2 ciblée (ex: mon_rollup) :";
inline constexpr std::string_view kVrfButton = "🔍 Interroger le Tribunal VRF du L1";
inline constexpr std::string_view kVrfChecking = "Vérification du statut VRF...";
inline constexpr std::string_view kL2NameMissing = "❌ Veuillez entrer un nom de L2.";
inline constexpr std::string_view kBondLabel = "Montant de la caution à verrouiller (ORBA) :";
// In ORBA, not flames: at 1,000,000,000 flames per ORBA this example is 1,000,000,000,000 flames,
// while the limit quoted by kBondTooSmall is 1000 flames, or 0.000001 ORBA.
inline constexpr std::string_view kBondHint = "ex: 1000.0";
inline constexpr std::string_view kSequencerKeyLabel = "Clé Publique de votre Séquenceur (WOTS+) :";
inline constexpr std::string_view kSequencerKeyHint = "La clé publique du serveur qui publiera vos blocs L2";
inline constexpr std::string_view kStakeButton = "🔒 Staker & Rejoindre L2";
inline constexpr std::string_view kUnstakeButton = "🔓 Retirer (Unstake)";
inline constexpr std::string_view kStaking = "Verrouillage de la caution en cours...";
inline constexpr std::string_view kUnstaking = "Récupération de la caution en cours...";
// Names the lock alone, unlike kAmountInvalidOrLocked, which covers a bad amount and a locked
// wallet in one message.
inline constexpr std::string_view kUnstakeLocked = "❌ Portefeuille verrouillé.";
inline constexpr std::string_view kUnstakeNameMissing = "❌ Le nom de la L2 est requis pour l'unstake.";
// A bond must pay its withdrawal's fee and leave something.
inline constexpr std::string_view kBondTooSmall =
    "❌ La caution doit dépasser 0.000001 ORBA (1000 flames) pour payer les frais de retrait.";

// Bridge screen.
inline constexpr std::string_view kBridgeIntro =
    "Verrouillez vos ORBA sur le réseau principal (L1) de manière transparente. Ils seront crédités sur la "
    "blockchain secondaire (L2) de votre choix.";
// bridge_screen gives this field an empty hint, so the example names stand in the label, where
// they stay readable while the user types.
inline constexpr std::string_view kBridgeNetworkLabel = "Nom du réseau L2 de destination (ex: ONS, PELICAN) :";
inline constexpr std::string_view kBridgeRecipientLabel = "Clé publique du destinataire sur le L2 :";
inline constexpr std::string_view kBridgeRecipientHint = "Clé WOTS+ ou adresse Kyber";
inline constexpr std::string_view kBridgeAmountLabel = "Montant à transférer (ORBA) :";
// The typed amount is kept as text in session.bridge_amount. bridge_screen draws the dollar
// estimate under the field only when usd_estimate returns a value.
inline constexpr std::string_view kBridgeAmountHint = "ex: 50.0";
// Drawn by slot_button with a size of 250 by 40, so a longer wording has to be checked against
// that width.
inline constexpr std::string_view kBridgeButton = "🔒 Verrouiller et Transférer";
inline constexpr std::string_view kBridging = "Verrouillage des fonds pour le L2...";

// Both screens.
inline constexpr std::string_view kAmountInvalidOrLocked = "❌ Montant invalide ou portefeuille verrouillé.";
inline constexpr std::string_view kAllFieldsRequired = "❌ Tous les champs sont requis.";
// An amount that parses but is not a finite number above 0 (or rounds to
// 0 flames): it would still pay the fee.
inline constexpr std::string_view kAmountNotPositive = "❌ Le montant doit être un nombre supérieur à 0 ORBA.";
// "≈ $ {:.2} USD"
inline constexpr std::string_view kUsdEstimateHead = "≈ $ ";
// The leading space belongs to the text: an estimate of 12.5 dollars is written "12.50" and gives
// "≈ $ 12.50 USD".
inline constexpr std::string_view kUsdEstimateTail = " USD";

}  // namespace orbanite::app::texts
