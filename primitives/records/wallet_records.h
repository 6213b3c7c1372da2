// The wallet's own records: its keys (the vault plaintext), its scan cache,
// the order book and Bitcoin outputs read from the node, the name-service
// directory and request, and the swap secrets.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "primitives/common/bytes.h"
#include "primitives/common/result.h"

namespace orbanite {

namespace json {
class Value;
class Writer;
}  // namespace json

// The unlocked wallet's keys. Cloned into every task that needs them; each
// clone wipes its mnemonic, master seed and Kyber secret key when it ends.
// Move-only: a copy is asked for with clone().
struct WalletKeys {
  std::string mnemonic{};  // 48 words separated by single spaces
  std::string btc_address{};
  std::string btc_pubkey_hex{};
  std::string orba_address{};  // unpadded base64url of the Kyber-768 public key, no prefix
  std::string master_seed_hex{};
  std::string kyber_secret_hex{};
  std::uint32_t wots_index = 0;  // the next WOTS key index to sign with

  WalletKeys() = default;
  WalletKeys(const WalletKeys&) = delete;
  WalletKeys& operator=(const WalletKeys&) = delete;
  WalletKeys(WalletKeys&& other) noexcept
      : mnemonic(std::move(other.mnemonic)),
        btc_address(std::move(other.btc_address)),
        btc_pubkey_hex(std::move(other.btc_pubkey_hex)),
        orba_address(std::move(other.orba_address)),
        master_seed_hex(std::move(other.master_seed_hex)),
        kyber_secret_hex(std::move(other.kyber_secret_hex)),
        wots_index(other.wots_index) {
    other.wipe_secrets();  // a moved-from short string keeps its bytes in place
  }
  WalletKeys& operator=(WalletKeys&& other) noexcept {
    if (this != &other) {
      wipe_secrets();
      mnemonic = std::move(other.mnemonic);
      btc_address = std::move(other.btc_address);
      btc_pubkey_hex = std::move(other.btc_pubkey_hex);
      orba_address = std::move(other.orba_address);
      master_seed_hex = std::move(other.master_seed_hex);
      kyber_secret_hex = std::move(other.kyber_secret_hex);
      wots_index = other.wots_index;
      other.wipe_secrets();
    }
    return *this;
  }
  ~WalletKeys() { wipe_secrets(); }

  // An independent full copy (the copy every task is given). The only way
  // to copy keys, so that no copy of the secrets is made by accident.
  WalletKeys clone() const {
    WalletKeys copy;
    copy.mnemonic = mnemonic;
    copy.btc_address = btc_address;
    copy.btc_pubkey_hex = btc_pubkey_hex;
    copy.orba_address = orba_address;
    copy.master_seed_hex = master_seed_hex;
    copy.kyber_secret_hex = kyber_secret_hex;
    copy.wots_index = wots_index;
    return copy;
  }

  // Overwrites the three secret texts, their whole buffers included, and
  // empties them.
  void wipe_secrets() noexcept {
    secure_wipe(mnemonic);
    secure_wipe(master_seed_hex);
    secure_wipe(kyber_secret_hex);
  }

  std::string to_json() const;
  void to_json(json::Writer& out) const;
  static Result<WalletKeys> from_json(std::string_view text);
  static Result<WalletKeys> from_json_value(const json::Value& value);

  bool operator==(const WalletKeys&) const = default;
};

// Looked up by any text view, without making a string of it first.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};
using TextMap = std::unordered_map<std::string, std::string, TextHash, std::equal_to<>>;
using TextSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;

// Hashes the start of an output's kyber_capsule text only: every scan looks
// up each output of the list, and a capsule runs to 2,176 digits. The start
// spreads as well as the whole: a capsule that opens with the wallet's key
// is a Kyber ciphertext, whose digits no sender can choose.
struct CapsuleHash {
  using is_transparent = void;
  static constexpr std::size_t kHashedCharacters = 64;
  std::size_t operator()(std::string_view capsule) const noexcept {
    return std::hash<std::string_view>{}(capsule.substr(0, kHashedCharacters)) ^ capsule.size();
  }
};
using PayloadMap = std::unordered_map<std::string, std::string, CapsuleHash, std::equal_to<>>;

// The per-wallet scan cache. The empty cache (a default WalletCache) is where
// a wallet without a readable cache file starts.
struct WalletCache {
  std::uint64_t last_scanned_height = 0;
  std::uint64_t last_scanned_micro_index = 0;
  PayloadMap my_decrypted_payloads{};  // output kyber_capsule text -> decrypted payload
  TextSet known_spent_key_images{};
  TextSet known_used_wots_pubkeys{};

  std::string to_json() const;
  void to_json(json::Writer& out) const;
  static Result<WalletCache> from_json(std::string_view text);
  static Result<WalletCache> from_json_value(const json::Value& value);

  bool operator==(const WalletCache&) const = default;
};

// One entry of the node's order book (/pool).
struct Order {
  std::string id{};
  std::string order_type{};  // "buy" or "sell"
  std::uint64_t amount_flames = 0;
  std::uint64_t price_sats = 0;
  std::string btc_address{};
  std::string btc_pubkey{};
  std::string orba_address{};
  std::int64_t expires_at = 0;  // Unix seconds
  std::optional<std::string> htlc_hash{};

  static Result<Order> from_json(std::string_view text);
  static Result<Order> from_json_value(const json::Value& value);

  bool operator==(const Order&) const = default;
};

// One unspent Bitcoin output of the wallet's address (/btc/utxos).
struct EsploraUtxo {
  std::string txid{};
  std::uint32_t vout = 0;
  std::uint64_t value = 0;  // satoshis

  static Result<EsploraUtxo> from_json(std::string_view text);
  static Result<EsploraUtxo> from_json_value(const json::Value& value);

  bool operator==(const EsploraUtxo&) const = default;
};

// The name-service directory (/directory).
struct OnsDirectory {
  TextMap domains{};  // domain name -> registered data text
  TextMap owners{};   // domain name -> owner text

  static Result<OnsDirectory> from_json(std::string_view text);
  static Result<OnsDirectory> from_json_value(const json::Value& value);

  bool operator==(const OnsDirectory&) const = default;
};

// The discriminant is the action byte of the request digest.
enum class OnsAction : std::uint8_t {
  Register = 0,
  Update = 1,
  Transfer = 2,
  Withdraw = 3,
  StorageLock = 4,
  StorageProof = 5,
};

// A signed name-service request, posted to the sequencer's /send.
struct OnsRequest {
  std::string account_address{};
  std::string sender_pubkey{};  // WOTS public-key text of the signing key
  std::string next_pubkey{};    // WOTS public-key text of the following key index
  OnsAction action = OnsAction::Register;
  std::string domain_name{};
  std::string record_data{};
  std::uint64_t amount = 0;
  std::uint64_t fee = 0;
  std::string signature{};  // compact JSON text of the WotsSignature over the digest

  std::string to_json() const;
  void to_json(json::Writer& out) const;

  bool operator==(const OnsRequest&) const = default;
};

// HTLC hash (lowercase hex SHA-256 of the secret) -> secret (lowercase hex).
// Each secret wipes itself; copies are explicit.
using SwapSecrets = std::map<std::string, SecretString, std::less<>>;
SwapSecrets clone_swap_secrets(const SwapSecrets& secrets);

// The node's /pool and /btc/utxos answers: one array, each element in the
// object or array form; the first element that fails loses the whole list.
Result<std::vector<Order>> read_order_list(std::string_view text);
Result<std::vector<EsploraUtxo>> read_utxo_list(std::string_view text);

// The swap-secrets file: one object from hash to secret, in the map's order.
// The written text holds the secrets: the caller wipes it.
std::string write_swap_secrets(const SwapSecrets& secrets);
Result<SwapSecrets> read_swap_secrets(std::string_view text);

}  // namespace orbanite
