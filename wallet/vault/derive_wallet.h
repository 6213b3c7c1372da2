// Every key of a wallet from its 48-word phrase and its password: the
// master seed, the Bitcoin test-network key at m/84'/1'/0'/0/0 with its
// P2WPKH address, and the Kyber-768 key pair whose public key is the
// wallet's address.
#pragma once

#include <optional>
#include <string_view>

#include "primitives/common/result.h"
#include "primitives/records/wallet_records.h"

namespace orbanite::vault {

inline constexpr std::string_view kBitcoinKeyPath = "m/84'/1'/0'/0/0";

// Without a phrase, makes a new wallet; with one, cleans and checks it and
// derives the wallet it names. The password is used exactly as typed. The
// failure texts are the ones shown to the user.
Result<WalletKeys> derive_wallet(std::string_view password, std::optional<std::string_view> phrase);

// The derivation from an already cleaned and checked phrase.
Result<WalletKeys> derive_wallet_from_phrase(std::string_view password, std::string_view checked_phrase);

}  // namespace orbanite::vault
