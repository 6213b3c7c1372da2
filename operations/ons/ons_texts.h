// The French texts of the name check and the name purchase.
#pragma once

#include <string_view>

namespace orbanite::ops::texts {

// The check's answers.
inline constexpr std::string_view kDomainFree = "✅ Domaine disponible !";
// Chosen when the registered text contains the wallet's address anywhere within it.
inline constexpr std::string_view kDomainMine = "👤 Ce domaine vous appartient !";
inline constexpr std::string_view kDomainTaken = "❌ Domaine déjà pris.";
// Kept apart from the free answer, so a failed lookup never reads as an available name.
inline constexpr std::string_view kDirectoryUnavailable =
    "❌ Annuaire ONS injoignable : impossible de savoir si ce domaine est libre.";

// The purchase's progress, in order.
inline constexpr std::string_view kOnsSyncing = "🔍 Synchronisation avec l'état du L2 ONS...";
inline constexpr std::string_view kOnsKeySearch = "🔐 Recherche de la clé WOTS+ correspondante...";
// Set just before the post, when the signature already exists; a resent earlier request shows it
// too.
inline constexpr std::string_view kOnsSigning = "🏷️ Signature et achat du domaine...";

// The purchase's outcomes.
inline constexpr std::string_view kOnsUnreachable = "Séquenceur ONS injoignable";
// The status is not looked at when the account is read, so an error page that is not JSON ends
// here.
inline constexpr std::string_view kOnsJsonError = "Erreur JSON ONS";
// The raw balance goes between the two parts: 250 gives "(Solde: 250)".
inline constexpr std::string_view kOnsShortBefore = "Fonds insuffisants sur le ONS (Solde: ";
inline constexpr std::string_view kOnsShortAfter =
    "). Utilisez l'onglet Bridge pour recharger votre compte ONS.";
// Used when the authorised key is absent, empty or not a text.
inline constexpr std::string_view kOnsNotInitialised =
    "Votre compte ONS n'est pas initialisé. Faites un premier Bridge vers le ONS.";
// Means no match among indexes 0 to 999.
inline constexpr std::string_view kOnsKeyNotFound =
    "Clé WOTS+ introuvable en local. Avez-vous restauré avec la bonne seed ?";
// The client's error follows. The request is recorded by then, so trying the same purchase again
// resends it.
inline constexpr std::string_view kOnsNetworkError = "Erreur réseau ONS : ";
inline constexpr std::string_view kOnsRefused = "❌ Rejeté par le ONS : ";
inline constexpr std::string_view kOnsBoughtBefore = "✅ Réservation réussie ! '";
inline constexpr std::string_view kOnsBoughtAfter = "' vous appartient.";
// Covers a seed that is not hex and one under 32 bytes.
inline constexpr std::string_view kOnsBadSeed = "❌ Graine maîtresse invalide";

// A one-time key signs one digest: the refusals that keep it so.
inline constexpr std::string_view kOnsKeySignedOnChain =
    "❌ La clé WOTS autorisée sur votre compte ONS a déjà signé une transaction sur la chaîne : signer avec elle "
    "révélerait ses secrets. Faites un nouveau Bridge vers le ONS pour autoriser une clé neuve.";
// The earlier request's domain goes between the parts. It can be the very name being bought: a
// changed fee or record data already makes another request.
inline constexpr std::string_view kOnsKeySignedOtherBefore =
    "❌ La clé WOTS autorisée sur votre compte ONS a déjà signé une autre demande ('";
inline constexpr std::string_view kOnsKeySignedOtherAfter =
    "'), que le ONS n'a pas prise en compte. Une seconde signature révélerait ses secrets : renvoyez cette même "
    "demande, ou faites un nouveau Bridge vers le ONS pour autoriser une clé neuve.";
// Not used when an earlier purchase or a bridge lock for this account announced the key, since
// that burned it without signing.
inline constexpr std::string_view kOnsKeyUsedByWallet =
    "❌ La clé WOTS autorisée sur votre compte ONS a déjà servi à ce portefeuille (une transaction envoyée attend "
    "peut-être encore son bloc) : signer avec elle révélerait ses secrets. Faites un nouveau Bridge vers le ONS pour "
    "autoriser une clé neuve.";
// The error from opening the spend follows; no key is burned yet.
inline constexpr std::string_view kOnsChainUnverified =
    "❌ Impossible de vérifier sur la chaîne la clé WOTS autorisée : ";

}  // namespace orbanite::ops::texts
