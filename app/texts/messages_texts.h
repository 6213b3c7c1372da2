// Texts of the messages screen: inbox, sending and notary.
#pragma once

#include <string_view>

namespace orbanite::app::texts {

inline constexpr std::string_view kTabInbox = "📥 Mes messages";
inline constexpr std::string_view kTabSend = "📤 Envoyer Message";
inline constexpr std::string_view kTabNotary = "📜 Notariser (POE)";

inline constexpr std::string_view kInboxDecrypting = "🔄 Déchiffrement des données...";
inline constexpr std::string_view kInboxEmpty = "Aucun message ou document trouvé.";
inline constexpr std::string_view kInboxMessage = "💬 MESSAGE";
// Messages and documents share one inbox, as kInboxEmpty shows, so an entry needs this title or
// kInboxMessage to tell which of the two it is.
inline constexpr std::string_view kInboxCertificate = "📜 CERTIFICAT (POE)";
// "Ancré sur {} | Réf: {}"
inline constexpr std::string_view kAnchoredBefore = "Ancré sur ";
// The spaces around the bar are part of the text, and the reference ends the line, so no closing
// piece exists: "L2" and "ab12" give "Ancré sur L2 | Réf: ab12".
inline constexpr std::string_view kAnchoredMiddle = " | Réf: ";

// Same words as kRecipientOrbaLabel in funds_texts.h. Both headers fill one namespace, so the
// names must differ or a source including both would not compile; a new wording has to be made in
// both.
inline constexpr std::string_view kRecipientLabel = "Adresse Kyber du destinataire :";
inline constexpr std::string_view kRecipientHint = "pq_orba_... ou L2_ORBA_...";
inline constexpr std::string_view kMessageLabel = "Message secret :";
inline constexpr std::string_view kMessageOnL2 = "Envoyer sur le réseau L2 (Plus rapide et moins cher)";
inline constexpr std::string_view kEncryptAndSend = "🚀 Chiffrer et Envoyer";
inline constexpr std::string_view kFillEveryField = "❌ Veuillez remplir tous les champs.";
inline constexpr std::string_view kSendingMessage = "Chiffrement et envoi en cours...";

inline constexpr std::string_view kNotaryExplanation =
    "Ancrez l'empreinte mathématique d'un document sur la blockchain pour prouver son existence à cette date "
    "précise, sans jamais révéler son contenu.";
inline constexpr std::string_view kPickDocument = "📂 Sélectionner un document (PDF, Image, etc.)";
inline constexpr std::string_view kFileBefore = "Fichier : ";
// The algorithm is named because a proof can be checked later only by hashing the same file the
// same way; a file changed by one byte gives another digest.
inline constexpr std::string_view kHashBefore = "Hash (SHA-256) : ";
inline constexpr std::string_view kNotaryOnL2 = "Ancrer sur le réseau L2 (Plus rapide)";
inline constexpr std::string_view kEngrave = "⚖ Graver dans le Marbre Numérique";
inline constexpr std::string_view kNotarising = "Notarisation en cours...";

}  // namespace orbanite::app::texts
