// The French texts that end a spending operation in its shared steps. The
// ledger's own texts are kept word for word; the overflow and zero-amount
// texts are this wallet's.
#pragma once

#include <string_view>

namespace orbanite::ops::texts {

inline constexpr std::string_view kNothingToSend = "❌ Montant nul : indiquez un montant supérieur à 0 ORBA.";
inline constexpr std::string_view kTargetOverflow =
    "❌ Montant trop grand : le montant et les frais dépassent la limite d'un montant.";
inline constexpr std::string_view kSelectionOverflow =
    "❌ Montant trop grand : la somme des pièces choisies dépasse la limite d'un montant.";
// "{}": the target in ORBA, shortest decimal form.
inline constexpr std::string_view kTransferShortfallHead = "❌ Fonds insuffisants ! Besoin de ";
inline constexpr std::string_view kTransferShortfallTail = " ORBA.";
// "{}": the number of outputs the transaction would have.
inline constexpr std::string_view kTooManyOutputsHead = "❌ Transaction refusée : elle compterait ";
inline constexpr std::string_view kTooManyOutputsTail =
    " sorties (limite de sécurité : 1000). Une pièce au montant démesuré en est la cause ; aucune clé n'a été "
    "utilisée.";

inline constexpr std::string_view kInvalidAddress = "Adresse ORBA invalide";
inline constexpr std::string_view kAesFailure = "Erreur AES";
inline constexpr std::string_view kKyberFailure = "Erreur encapsulation Kyber";
inline constexpr std::string_view kNoOutput = "Une transaction doit avoir au moins un output";
// "{}": the key's length in bytes.
inline constexpr std::string_view kDestinationKeyLengthHead = "Clé du destinataire invalide : ";
inline constexpr std::string_view kOwnKeyLengthHead = "Clé du portefeuille invalide : ";
inline constexpr std::string_view kKeyLengthTail = " octets au lieu de 1184";
inline constexpr std::string_view kOwnAddressUnreadable = "Adresse du portefeuille illisible";
inline constexpr std::string_view kKeyLength = "Clé Kyber invalide : 1184 octets attendus";
inline constexpr std::string_view kBlindingMismatch = "Un vecteur de blinding par pièce dépensée est requis";

}  // namespace orbanite::ops::texts
