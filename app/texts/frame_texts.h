// Texts written by the frame update when it applies task results.
#pragma once

#include <string_view>

namespace orbanite::app::texts {

inline constexpr std::string_view kWotsIndexMarker = "Nouvel index WOTS :";
inline constexpr std::string_view kSeedHandBack = "SEED_SHOW:";

inline constexpr std::string_view kSwapCompleted = "✅ Swap Atomique terminé et fonds récupérés !";
inline constexpr std::string_view kDocumentHashed = "✅ Document analysé et haché en mémoire !";
inline constexpr std::string_view kL2StatusReceived = "✅ Statut L2 récupéré.";

inline constexpr std::string_view kQrPaymentInsteadOfSeed =
    "❌ Erreur : QR Code de paiement détecté. Veuillez scanner une Phrase Secrète.";
inline constexpr std::string_view kQrSeedDecoded = "✅ QR Code de restauration décodé !";
inline constexpr std::string_view kQrNotPayment =
    "❌ Erreur : Ce QR Code ne contient pas une adresse de paiement valide.";
inline constexpr std::string_view kQrUnexpected = "❌ Scan refusé : Contexte inattendu.";
// "✅ QR Code {} scanné, prêt à envoyer !" around the asset.
inline constexpr std::string_view kQrPaymentScannedBefore = "✅ QR Code ";
inline constexpr std::string_view kQrPaymentScannedAfter = " scanné, prêt à envoyer !";

inline constexpr std::string_view kPaymentPrefixOrba = "orba://";
// The two values of the send screen's asset, as the screens write them.
inline constexpr std::string_view kAssetOrba = "ORBA";
inline constexpr std::string_view kAssetBtc = "BTC";
inline constexpr std::string_view kPaymentPrefixBitcoin = "bitcoin:";
inline constexpr std::string_view kAmountKey = "amount=";

}  // namespace orbanite::app::texts
