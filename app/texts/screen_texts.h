// Texts of the screens drawn by the router: headings, and the controls of
// the wallet picker, welcome, unlock and settings screens.
#pragma once

#include <string_view>

namespace orbanite::app::texts {

// Headings.
inline constexpr std::string_view kPickerHeading = "🗄 Sélectionnez un Zadeduvovi";
inline constexpr std::string_view kWelcomeHeading = "Bienvenue dans le Zadeduvovi";
inline constexpr std::string_view kCreateHeading = "Créer un Nouveau Zadeduvovi";
inline constexpr std::string_view kRestoreHeading = "Restaurer un Zadeduvovi";
inline constexpr std::string_view kUnlockHeading = "Déchiffrement du Zadeduvovi";
// Unlike the other headings used by the screens, this one is drawn as a small grey caption of size
// 12 over the vault's total, so it has to read as a label for that figure.
inline constexpr std::string_view kDashboardHeading = "VALEUR TOTALE DU COFFRE";
// The DEX and history headings go through heading_with_refresh, whose true result starts the
// reload; the send and bridge headings use plain heading().
inline constexpr std::string_view kDexHeading = "⚡ DEX : Échange (ORBA ↔ BTC)";
inline constexpr std::string_view kHistoryHeading = "📜 Historique des Transactions";
inline constexpr std::string_view kSettingsHeading = "⚙ Paramètres du Zadeduvovi";
// Symbols such as this one lie above U+FFFF: ImGui draws them only when ImWchar is 32 bits wide
// and the font atlas holds the glyph, otherwise a fallback glyph appears. Check both before adding
// a new symbol.
inline constexpr std::string_view kSendHeading = "💸 Envoyer des fonds";
inline constexpr std::string_view kLotteryHeading = "🎰 Loterie Cypherpunk";
inline constexpr std::string_view kMessagesHeading = "✉ Messages & Notaire";
inline constexpr std::string_view kSequencersHeading = "🌐 Séquenceurs & Interopérabilité L2";
inline constexpr std::string_view kBridgeHeading = "🌉 Bridge : Transférer vers un L2";
inline constexpr std::string_view kNamesHeading = "🏷 Registre des Noms (ONS)";
inline constexpr std::string_view kRefresh = "🔄 Rafraîchir";

// Wallet picker.
inline constexpr std::string_view kPickerOpenPrefix = "🔓 Ouvrir : ";
// ImGui derives a widget's id from its label by default, so a bare symbol repeated on several rows
// needs a separate id or a PushID for each row.
inline constexpr std::string_view kPickerDelete = "🗑";
// The wallet's name goes between this text and the next, which hold the two quotes: for DeFi, "🗑
// Portefeuille 'DeFi' supprimé." To join the pieces, wrap one in std::string, as std::string has
// no operator+ for a string_view before C++26.
inline constexpr std::string_view kPickerDeletedBefore = "🗑 Portefeuille '";
inline constexpr std::string_view kPickerDeletedAfter = "' supprimé.";
// The leading space separates this sentence from the deletion message it follows. The text
// promises that swap secrets outlive the wallet and are found again by its name, so it must change
// if either stops being true.
inline constexpr std::string_view kPickerSecretsKeptBefore = " Ses secrets de swap sont conservés dans ";
inline constexpr std::string_view kPickerSecretsKeptAfter =
    " : restauré sous ce nom, il pourra encore réclamer un swap en cours.";
// The second click that deletes: "⚠ Supprimer '{}' ?" names the wallet.
inline constexpr std::string_view kPickerConfirmBefore = "⚠ Supprimer '";
inline constexpr std::string_view kPickerConfirmAfter = "' ?";
inline constexpr std::string_view kPickerCancel = "✖";
// Adjacent literals are joined with nothing between them, so the space that ends the first one
// must stay.
inline constexpr std::string_view kPickerConfirmHint =
    "⚠ Le coffre et les fichiers de ce portefeuille seront effacés : sans la phrase de 48 mots et son mot de passe, il "
    "est perdu.";
inline constexpr std::string_view kPickerCreateLabel = "Créer un nouveau portefeuille :";
inline constexpr std::string_view kPickerAliasHint = "Ex: DeFi, Épargne...";
inline constexpr std::string_view kPickerAdd = "➕ Ajouter";

// Welcome screen.
inline constexpr std::string_view kWelcomeCreate = "⚡ Créer un nouveau Coffre";
// The phrase length is written out in each text that mentions it, here, in the notes, in the
// counter and in the error; no constant ties them together, so they must be changed as one.
inline constexpr std::string_view kWelcomeRestore = "📜 Restaurer avec 48 mots";
inline constexpr std::string_view kWelcomeScan = "📷 Scanner un QR Code (Image)";
inline constexpr std::string_view kBack = "⬅ Retour";
inline constexpr std::string_view kStrongPasswordHint = "Mot de passe robuste";
inline constexpr std::string_view kConfirmPasswordHint = "Confirmer le mot de passe";
// The password is part of the seed: the same words with another password
// give another, empty wallet.
inline constexpr std::string_view kCreatePasswordNote =
    "⚠ Notez-le : la phrase de 48 mots ne restaure ce portefeuille qu'avec ce mot de passe.";
inline constexpr std::string_view kGenerateKeys = "Générer les Clés Quantiques";
inline constexpr std::string_view kPhraseHint = "mot1 mot2 mot3...";
// This sign is two code points, U+26A0 and U+FE0F, while the other warnings use U+26A0 alone; a
// search for the plain sign followed by a space misses this line.
inline constexpr std::string_view kUnknownWordsPrefix = "⚠️ Mots inconnus : ";
inline constexpr std::string_view kCounterPrefix = "Compteur : ";
// The count goes between prefix and suffix, which bring their own spaces: 12 words give "Compteur
// : 12 / 48 mots".
inline constexpr std::string_view kCounterSuffix = " / 48 mots";
inline constexpr std::string_view kOriginalPasswordHint = "Mot de passe d'origine";
inline constexpr std::string_view kConfirmHint = "Confirmer";
inline constexpr std::string_view kRestoreVault = "Restaurer le Coffre";
inline constexpr std::string_view kEmptyPassword = "❌ Le mot de passe ne peut pas être vide.";
inline constexpr std::string_view kPasswordsDiffer = "❌ Les mots de passe ne correspondent pas.";
inline constexpr std::string_view kNeed48Words = "❌ Vous devez fournir exactement 48 mots.";
inline constexpr std::string_view kFixInvalidWords = "❌ Veuillez corriger les mots invalides.";
inline constexpr std::string_view kGenerating = "Génération des clés en cours (Kyber + BIP39)...";
inline constexpr std::string_view kRestoring = "Restauration et dérivation des clés...";

// Unlock screen.
inline constexpr std::string_view kOpenVault = "Ouvrir le Coffre";
inline constexpr std::string_view kDecrypting = "Déchiffrement en cours...";
inline constexpr std::string_view kPasswordRequired = "❌ Mot de passe requis.";

// Settings screen and the secret-seed window.
inline constexpr std::string_view kVersionPrefix = "Version : ";
// A plain literal, not taken from the build: it changes only when edited here.
inline constexpr std::string_view kVersion = "2.1.14";
inline constexpr std::string_view kRevealPrompt = "Entrez votre mot de passe pour révéler le secret absolu :";
inline constexpr std::string_view kRevealButton = "👁 Déchiffrer le Coffre";
inline constexpr std::string_view kVerifying = "Vérification en cours...";
inline constexpr std::string_view kPhraseLabel =
    "Votre phrase secrète (48 mots), qui restaure ce portefeuille avec votre mot de passe :";
inline constexpr std::string_view kShowQr = "🖼 Afficher le QR Code";
inline constexpr std::string_view kSaveSeedQr = "💾 Télécharger le QR Code";
inline constexpr std::string_view kHidePhrase = "🙈 Cacher la phrase secrète";
inline constexpr std::string_view kSeedWarning = "Ne montrez ceci à personne !";
inline constexpr std::string_view kClose = "Fermer";

// Launch scripts of the node.
inline constexpr std::string_view kMinerHeading = "⛏ Devenir Mineur / Nœud L1";
inline constexpr std::string_view kMinerExplanation =
    "Générez le script de lancement automatique pour commencer à forger des blocs sur votre ordinateur. "
    "Les récompenses de minage seront envoyées directement sur ce portefeuille.";
inline constexpr std::string_view kLinuxScript = "🐧 Script Linux (.sh)";
inline constexpr std::string_view kWindowsScript = "💻 Script Windows (.bat)";
// Carries its own mark, so putting kFailurePrefix before it would show the cross twice. The script
// errors below have no mark and leave it to the prefix.
inline constexpr std::string_view kWalletLocked = "❌ Portefeuille verrouillé.";
inline constexpr std::string_view kSuccessPrefix = "✅ ";
inline constexpr std::string_view kFailurePrefix = "❌ ";
// The final line break puts whatever is appended, the place of the script, on a line of its own.
inline constexpr std::string_view kScriptWritten = "Script généré avec succès dans :\n";
inline constexpr std::string_view kScriptWriteError = "Erreur d'écriture : ";
inline constexpr std::string_view kNoHomeFolder = "Dossier personnel introuvable.";
inline constexpr std::string_view kScriptBadAddress = "Adresse du portefeuille invalide.";

}  // namespace orbanite::app::texts
