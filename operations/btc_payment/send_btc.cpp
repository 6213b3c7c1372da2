#include "operations/btc_payment/send_btc.h"

#include <optional>
#include <utility>
#include <vector>

#include "operations/btc_payment/btc_address.h"
#include "operations/btc_payment/btc_payment_texts.h"
#include "wallet/vault/derive_wallet.h"
#include "operations/btc_payment/btc_signing.h"
#include "operations/btc_payment/btc_transaction.h"
#include "operations/common/node_endpoints.h"
#include "primitives/common/amount.h"
#include "primitives/common/encoding.h"
#include "primitives/common/utf8.h"
#include "primitives/json/json.h"
#include "primitives/precondition.h"
#include "primitives/records/wallet_records.h"
#include "wallet/bitcoin/address.h"
#include "wallet/bitcoin/bip32.h"
#include "wallet/bitcoin/hash160.h"

namespace orbanite::ops {
namespace {

namespace texts = bitcoin::texts;
using bitcoin::BtcTransaction;

struct OwnKey {
  bitcoin::ExtendedPrivateKey key;
  bitcoin::CompressedPublicKey public_key{};
  std::string address;
  Bytes output_script;
  Bytes script_code;
};

Result<OwnKey> derive_own_key(const SecretString& master_seed_hex) {
  // hex_decode accepts either case and refuses odd lengths.
  auto seed = hex_decode_secret(master_seed_hex.view());
  if (!seed) return fail(std::string(texts::kInvalidSeed));
  // A seed outside BIP32's 16 to 64 bytes is no wallet's: refused, not fatal.
  auto key = bitcoin::derive_path(*seed, vault::kBitcoinKeyPath);
  if (!key) return fail(std::string(texts::kInvalidSeed));
  const auto public_key = bitcoin::compressed_public_key(key->private_key);
  require(public_key.has_value(), "a derived BIP32 key has a public key");
  const bitcoin::Hash160 key_hash = bitcoin::hash160(*public_key);
  OwnKey own{std::move(key).value(), *public_key, bitcoin::p2wpkh_address(bitcoin::kTestnetHrp, *public_key),
             bitcoin::p2wpkh_output_script(key_hash), bitcoin::p2wpkh_script_code(key_hash)};
  return own;
}

// The first `count` code points of a text (all of it when shorter).
std::string first_characters(std::string_view text, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t taken = 0; taken < count && end < text.size(); ++taken) {
    std::uint32_t code_point = 0;
    if (!utf8_next_code_point(text, end, code_point)) break;
  }
  return std::string(text.substr(0, end));
}

// Builds and signs the payment for a given fee, or gives the failure text.
Result<BtcTransaction> build_signed(const std::vector<EsploraUtxo>& selected, Amount amount, std::uint64_t change,
                                    const bitcoin::BtcAddress& recipient, const OwnKey& own) {
  BtcTransaction tx;
  tx.version = 2;
  tx.lock_time = 0;
  tx.inputs.reserve(selected.size());
  for (const EsploraUtxo& utxo : selected) {
    const auto txid = bitcoin::txid_from_display_hex(utxo.txid);
    if (!txid) return fail(std::string(texts::kUtxoBadTxid));
    tx.inputs.push_back(bitcoin::BtcTxIn{{*txid, utxo.vout}, {}, 0xFFFFFFFF, {}});
  }
  tx.outputs.push_back(bitcoin::BtcTxOut{amount.units(), recipient.script_pubkey});
  if (change >= kBtcSmallestChangeSats) tx.outputs.push_back(bitcoin::BtcTxOut{change, own.output_script});

  const bitcoin::Bip143Midstate midstate = bitcoin::bip143_midstate(tx);
  for (std::size_t i = 0; i < tx.inputs.size(); ++i) {
    const Sha256Digest sighash = bitcoin::bip143_sighash_all(tx, midstate, i, own.script_code, selected[i].value);
    tx.inputs[i].witness = {bitcoin::sign_sighash_all(own.key.private_key, sighash),
                            Bytes(own.public_key.begin(), own.public_key.end())};
  }
  return tx;
}

std::string broadcast_body(const BtcTransaction& tx) {
  json::Writer out;
  out.begin_object();
  out.key(raw_tx_key());
  out.string(hex_encode(bitcoin::serialize_transaction(tx)));
  out.end_object();
  return std::move(out).finish();
}

Outcome read_broadcast_answer(std::string_view answer, const BtcTransaction& tx) {
  auto parsed = json::parse(answer);
  const json::Value value = parsed.ok() ? std::move(parsed).value() : json::Value();
  const json::Value* success = value.find("success");
  if (success == nullptr || success->get_bool() != true) {
    const json::Value* error = value.find("error");
    const auto error_text = error != nullptr ? error->get_text() : std::nullopt;
    return Outcome::failure(std::string(texts::kNodeErrorPrefix) +
                            std::string(error_text ? *error_text : texts::kNodeRejected));
  }
  // The node's identifier, as short as it may be; our own when it sent none.
  const json::Value* txid = value.find("txid");
  const auto node_txid = txid != nullptr ? txid->get_text() : std::nullopt;
  const std::string shown = node_txid ? std::string(*node_txid) : bitcoin::transaction_id_hex(tx);
  return Outcome::success(std::string(texts::kSentPrefix) + first_characters(shown, 10) +
                          std::string(texts::kSentSuffix));
}

}  // namespace

std::string_view raw_tx_key() { return "raw_tx"; }

Outcome send_btc_task(const SendBtcRequest& request) {
  // 1. Nothing is asked of the node for a payment of nothing.
  const Amount amount = request.amount;
  if (amount.is_zero()) return Outcome::failure(std::string(texts::kZeroAmount));

  // 2 and 3. The seed, the key and the wallet's own address.
  const auto own = derive_own_key(request.master_seed_hex);
  if (!own) return Outcome::failure(own.error());

  // 4. The key's unspent outputs.
  const auto query = BtcQueryAddress::from_text(own->address);
  require(query.ok(), "the wallet's own bech32 address is query-safe");
  const auto answer = call_node(node_endpoints::btc_utxos(*query));
  if (!answer) return Outcome::failure(answer.error());
  const auto utxos = read_utxo_list(*answer);
  if (!utxos) return Outcome::failure(std::string(texts::kUtxoParseError));

  // 5 to 10. Selection in the node's order for amount + fee, then the
  // signed transaction. A transaction above 500 virtual bytes pays 1 satoshi
  // per virtual byte: when the signed size passes the fee, the fee becomes
  // that size and the payment is selected and signed again.
  std::optional<bitcoin::BtcAddress> recipient;
  std::uint64_t fee = kBtcMinimumFeeSats;
  for (;;) {
    const auto target = amount.checked_add(Amount::from_units(fee));
    std::vector<EsploraUtxo> selected;
    unsigned __int128 sum = 0;
    bool reached = false;
    if (target) {
      for (const EsploraUtxo& utxo : *utxos) {
        selected.push_back(utxo);
        sum += utxo.value;
        if (sum >= target->units()) {
          reached = true;
          break;
        }
      }
    }
    if (!reached) return Outcome::failure(std::string(texts::kInsufficientFunds));

    if (!recipient) {
      auto parsed = bitcoin::parse_btc_address(request.recipient);
      if (!parsed) return Outcome::failure(std::string(texts::kInvalidAddress));
      auto checked = bitcoin::btc_address_error(bitcoin::check_test_network(std::move(*parsed)));
      if (!checked) return Outcome::failure(checked.error());
      recipient = std::move(checked).value();
    }

    // The last output taken brought the sum from below the target to less
    // than the target plus its value, so the change fits in 64 bits.
    const auto change = static_cast<std::uint64_t>(sum - target->units());
    auto tx = build_signed(selected, amount, change, *recipient, *own);
    if (!tx) return Outcome::failure(tx.error());
    const std::uint64_t vsize = bitcoin::transaction_vsize(*tx);
    if (vsize <= fee) {
      // 11 and 12. Broadcast and the node's answer.
      const auto broadcast = call_node(node_endpoints::btc_broadcast(), broadcast_body(*tx));
      if (!broadcast) return Outcome::failure(broadcast.error());
      return read_broadcast_answer(*broadcast, *tx);
    }
    fee = vsize;
  }
}

}  // namespace orbanite::ops
