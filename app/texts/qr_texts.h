// Texts of the receive panel, the QR files, the picture scan, the file
// dialogs and the clipboard menu.
#pragma once

#include <string_view>

#include "app/texts/frame_texts.h"

namespace orbanite::app::texts {

// Receive panel.
inline constexpr std::string_view kReceiveTitleOrba = "Orbanite";
inline constexpr std::string_view kReceiveTitleBtc = "Bitcoin (Testnet)";
inline constexpr std::string_view kReceiveAmountLabel = "Montant demandé (Optionnel) :";
// "≈ $ {:.2} USD" around the estimate.
inline constexpr std::string_view kReceiveEstimateBefore = "≈ $ ";
inline constexpr std::string_view kReceiveEstimateAfter = " USD";
inline constexpr std::string_view kReceiveCodeEllipsis = "...";
inline constexpr std::string_view kReceiveCopy = "📋 Copier";
inline constexpr std::string_view kReceiveSave = "💾 Télécharger l'image QR";
inline constexpr std::string_view kReceiveClose = "Fermer";
inline constexpr std::string_view kReceiveTooLong = "❌ Texte trop long pour un QR Code.";
// A typed amount the code cannot carry (not a number above 0, "0,5"): the
// code is made without one, and says so.
inline constexpr std::string_view kReceiveAmountNotRead =
    "❌ Erreur: Montant invalide, le code ne contient pas de montant.";

// Payment codes (the schemes and "amount=" are the frame update's texts)
// and QR files.
inline constexpr std::string_view kAmountParameter = "?amount=";
inline constexpr std::string_view kPaymentFileOrba = "orbanite_payment_qr.png";
inline constexpr std::string_view kPaymentFileBtc = "bitcoin_payment_qr.png";
inline constexpr std::string_view kSeedFile = "orbanite_seed_qr.png";
inline constexpr std::string_view kPngFilterName = "Image PNG";
inline constexpr std::string_view kPaymentQrSaved = "✅ QR Code de paiement sauvegardé !";
inline constexpr std::string_view kSeedQrSaved = "✅ QR Code sauvegardé !";
inline constexpr std::string_view kQrSaveNotPng = "❌ Format d'image non pris en charge : choisissez un nom en .png.";
// "❌ Impossible d'écrire le fichier : {}" with the system's reason.
inline constexpr std::string_view kQrSaveFailedBefore = "❌ Impossible d'écrire le fichier : ";
inline constexpr std::string_view kQrSaveExists = "❌ Le fichier existe déjà : rien n'a été remplacé.";

// Document hashing.
inline constexpr std::string_view kHashUnreadable = "❌ Impossible de lire le fichier.";

// Picture scan.
inline constexpr std::string_view kImagesFilterName = "Images";
inline constexpr std::string_view kScanNoCode = "❌ Aucun QR détecté.";
inline constexpr std::string_view kScanUnreadableData = "❌ Données illisibles.";
inline constexpr std::string_view kScanUnreadablePicture = "❌ Image illisible : ce fichier n'est pas une image PNG ou JPEG valide.";
inline constexpr std::string_view kScanPictureTooLarge = "❌ Image trop grande : 100 mégapixels au plus.";

// File dialogs.
// "❌ Sélecteur de fichiers indisponible : {} est introuvable (installez zenity)."
inline constexpr std::string_view kDialogMissingBefore = "❌ Sélecteur de fichiers indisponible : ";
inline constexpr std::string_view kDialogMissingAfter = " est introuvable (installez zenity).";
inline constexpr std::string_view kDialogFailed = "❌ Le sélecteur de fichiers a échoué.";

// Clipboard menu.
inline constexpr std::string_view kClipboardPaste = "📋 Coller";
inline constexpr std::string_view kClipboardCopy = "📋 Copier";

}  // namespace orbanite::app::texts
