// The French texts of the bridge deposit, the sequencer bond and its
// withdrawal, and the L2 status. The ledger's own texts are kept word for
// word; the refusals of a bond that could never come back are this
// wallet's.
#pragma once

#include <string_view>

namespace orbanite::ops::texts {

inline constexpr std::string_view kBridgeShortfall = "❌ Fonds insuffisants.";
// "✅ {} ORBA verrouillés avec succès pour le réseau L2 {} !": the amount
// locked, then the network name as typed.
inline constexpr std::string_view kBridgeDoneHead = "✅ ";
inline constexpr std::string_view kBridgeDoneMiddle = " ORBA verrouillés avec succès pour le réseau L2 ";
inline constexpr std::string_view kBridgeDoneTail = " !";

inline constexpr std::string_view kStakeShortfall = "❌ Fonds insuffisants pour Staker sur le L1.";
// "🎉 Caution verrouillée avec succès ! La L2 '{}' est prête à être ancrée."
inline constexpr std::string_view kStakeDoneHead = "🎉 Caution verrouillée avec succès ! La L2 '";
inline constexpr std::string_view kStakeDoneTail = "' est prête à être ancrée.";
// A bond must leave something once the withdrawal's fee is paid.
inline constexpr std::string_view kBondTooSmallToLock =
    "❌ Caution trop faible : plus de 0.000001 ORBA (1000 flames) est requis pour payer les frais de retrait.";
// "{}": the L2 name of the bond already locked.
inline constexpr std::string_view kBondAlreadyLockedHead = "❌ Une caution de ce portefeuille est déjà verrouillée (L2 '";
inline constexpr std::string_view kBondAlreadyLockedTail = "') : retirez-la avant d'en verrouiller une autre.";
// Every bond of a wallet has the same key image: once one was withdrawn,
// the node would refuse to release another.
inline constexpr std::string_view kBondKeyImageSpent =
    "❌ Ce portefeuille a déjà retiré une caution : une nouvelle caution ne pourrait jamais être retirée. "
    "Utilisez un autre portefeuille.";

// "🔓 Caution récupérée avec succès ! La L2 '{}' a été désactivée."
inline constexpr std::string_view kUnstakeDoneHead = "🔓 Caution récupérée avec succès ! La L2 '";
inline constexpr std::string_view kUnstakeDoneTail = "' a été désactivée.";
// "❌ Aucune caution trouvée pour la L2 '{}'."
inline constexpr std::string_view kNoBondHead = "❌ Aucune caution trouvée pour la L2 '";
inline constexpr std::string_view kNoBondTail = "'.";
inline constexpr std::string_view kBondTooSmall = "❌ Caution trop faible pour payer les frais de retrait.";
inline constexpr std::string_view kInvalidPublicKey = "Clé publique invalide";

}  // namespace orbanite::ops::texts
