// The swap watchtower's console lines and its texts for the interface. A
// "{}" is filled by the caller; hashes and secrets are shown by their first
// 10 characters only.
#pragma once

#include <string_view>

namespace orbanite::ops::watchtower_texts {

// Console lines.
inline constexpr std::string_view kSwapsFailedLine = "❌ [DEBUG] Erreur /swaps : {}";
inline constexpr std::string_view kLockDetectedLine =
    "🔍 [WATCHTOWER] Verrou ORBA détecté sur la blockchain pour le hash {} !";
inline constexpr std::string_view kSecretMissingLine =
    "🚨 [WATCHTOWER FATAL] Les ORBA sont verrouillés, mais le secret est introuvable !";
inline constexpr std::string_view kSecretFoundLine = "🔑 [WATCHTOWER] Secret trouvé ! Tir de la transaction Claim...";
inline constexpr std::string_view kClaimRejectedLine = "🚨 [WATCHTOWER ERROR] Le nœud a rejeté le Claim : {}";
inline constexpr std::string_view kSecretRevealedLine =
    "🔍 [WATCHTOWER] Secret de l'acheteur révélé sur le réseau : {} !";
inline constexpr std::string_view kBadHashLine = "⚠️ [WATCHTOWER] Swap ignoré : hash HTLC invalide ({})";
inline constexpr std::string_view kLockNotOnChainLine =
    "⚠️ [WATCHTOWER] Verrou ORBA du hash {} absent de la chaîne locale ou insuffisant : Claim reporté.";
inline constexpr std::string_view kLockRefundedLine =
    "⚠️ [WATCHTOWER] Verrou ORBA du hash {} déjà remboursé au vendeur : aucun Claim.";
inline constexpr std::string_view kLockExpiringLine =
    "⚠️ [WATCHTOWER] Verrou ORBA du hash {} trop proche de son expiration : aucun Claim.";
inline constexpr std::string_view kSecretMismatchLine =
    "🚨 [WATCHTOWER ERROR] Le secret révélé pour le hash {} ne correspond pas au hash : aucun Claim BTC.";

// Messages.
inline constexpr std::string_view kSecretMissing = "Erreur Watchtower: Secret HTLC introuvable en local !";
inline constexpr std::string_view kClaimStarted = "👁️ Watchtower: Auto-Claim en cours...";
inline constexpr std::string_view kClaimFailedPrefix = "Erreur Watchtower: ";
inline constexpr std::string_view kBtcClaimStarted = "👁️ Watchtower: Secret révélé ! Auto-Claim BTC en cours...";
inline constexpr std::string_view kBtcClaimFailedPrefix = "Erreur Watchtower BTC: ";
inline constexpr std::string_view kSecretNotRevealed = "Secret non révélé";
inline constexpr std::string_view kBroadcastFailedPrefix = "Erreur broadcast BTC : ";
// The broadcast answer said no without a reason.
inline constexpr std::string_view kBroadcastRejected = "Rejeté";
// The secret the node revealed does not hash to the swap's hash.
inline constexpr std::string_view kSecretMismatch = "Secret révélé invalide : il ne correspond pas au hash du swap";
// The node says the ORBA are locked, the wallet's own chain does not show it.
inline constexpr std::string_view kLockNotOnChain =
    "Verrou ORBA introuvable ou insuffisant sur votre chaîne : Claim reporté au prochain passage";
// The wallet's chain holds a refund of the hash: claiming would only reveal the secret.
inline constexpr std::string_view kLockRefunded =
    "Verrou ORBA déjà remboursé au vendeur : aucun Claim, votre secret reste privé";
// The lock times out too soon for a claim to be mined before it.
inline constexpr std::string_view kLockExpiring =
    "Verrou ORBA trop proche de son expiration : aucun Claim, votre secret reste privé";
// "{}": the sync's failure text.
inline constexpr std::string_view kChainUnavailable = "Chaîne indisponible, verrou ORBA non vérifié : {}";

}  // namespace orbanite::ops::watchtower_texts
