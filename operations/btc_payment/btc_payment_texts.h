// The French texts of the Bitcoin test-network payment.
#pragma once

#include <string_view>

namespace orbanite::bitcoin::texts {

inline constexpr std::string_view kInvalidSeed = "Seed invalide";
inline constexpr std::string_view kUtxoParseError = "Erreur parsing UTXOs";
inline constexpr std::string_view kUtxoBadTxid =
    "❌ Réponse UTXO invalide : identifiant de transaction malformé (64 chiffres hexadécimaux attendus).";
inline constexpr std::string_view kInsufficientFunds = "❌ Fonds BTC insuffisants.";
inline constexpr std::string_view kInvalidAddress = "❌ Adresse BTC invalide";
inline constexpr std::string_view kNotTestnetAddress = "❌ Adresse non compatible Testnet";
inline constexpr std::string_view kZeroAmount = "❌ Montant invalide : le montant doit être supérieur à zéro.";
// "{}": the first 10 characters of the transaction id.
inline constexpr std::string_view kSentPrefix = "✅ BTC envoyés ! TXID : ";
inline constexpr std::string_view kSentSuffix = "...";
// "{}": the node's error text, or kNodeRejected.
inline constexpr std::string_view kNodeErrorPrefix = "❌ Erreur Nœud : ";
inline constexpr std::string_view kNodeRejected = "Rejeté";

}  // namespace orbanite::bitcoin::texts
