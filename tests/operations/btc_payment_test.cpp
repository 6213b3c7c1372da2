// The test-network payment against the loopback node: amounts, selection
// and change, the fee, address forms, the node's answers, what is refused
// before any request, and a second implementation reading the transaction.
#include "operations/btc_payment/send_btc.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>

#include "operations/btc_payment/btc_payment_texts.h"
#include "primitives/common/encoding.h"
#include "primitives/common/hash.h"
#include "tests/support/fake_remote.h"
#include "tests/support/vectors.h"

namespace orbanite::ops {
namespace {

using testing::FakeAnswer;
using testing::FakeRemote;
using testing::RecordedRequest;
using testing::RemoteRole;
namespace texts = bitcoin::texts;

// The BIP84 "abandon ... about" seed and its test-network key (bip84-testnet.json).
constexpr std::string_view kSeedHex =
    "5eb00bbddcf069084889a8ab9155568165f5c453ccb85e70811aaed6f6da5fc19a5ac40b389cd370d086206dec8aa6c43daea6690f20ad3"
    "d8d48b2d2ce9e38e4";
// The address kSeedHex must derive. The UTXO request names it, and kOwnPubkey is the key behind
// it, expected as the second witness item of each input.
constexpr std::string_view kOwnAddress = "tb1q6rz28mcfaxtmd6v789l9rrlrusdprr9pqcpvkl";
constexpr std::string_view kOwnPubkey = "02e7ab2537b5d49e970309aae06e9e49f36ce1c9febbd44ec8e0d1cca0b4f9c319";
// A test-network P2WPKH recipient (BIP173's program under "tb").
constexpr std::string_view kRecipient = "tb1qw508d6qejxtdg4y5r3zarvary0c5xw7kxpjzsx";
// Witness version 0, a push of 0x14 = 20 bytes, then the program: 22 bytes in all.
constexpr std::string_view kRecipientScript = "0014751e76e8199196d454941c45d1b3a323f1433bd6";
// Answers are registered on the fake node without the "/api" prefix, while the recorded target of
// a direct request carries it.
const std::string kUtxoPath = "/btc/utxos?address=" + std::string(kOwnAddress);

// Script expected on the change output. It is written out by hand, so a wrong change script in the
// wallet cannot hide behind shared code.
std::string own_script_hex() {
  // OP_0 <HASH160 of the vector's public key>, from the vector's address.
  return "0014d0c4a3ef09e997b6e99e397e518fe3e41a118ca1";
}

// What parse_tx reads from a broadcast. The vsize and txid at the end are not in the bytes; they
// are computed from them, so tests can compare them with the fee and with the text shown to the
// user.
struct ParsedTx {
  std::uint32_t version = 0;
  struct In {
    std::string txid;  // display order
    std::uint32_t vout = 0;
    std::string script_sig;
    std::uint32_t sequence = 0;
    std::vector<std::string> witness;
  };
  std::vector<In> inputs;
  std::vector<std::pair<std::uint64_t, std::string>> outputs;  // value, script hex
  std::uint32_t lock_time = 0;
  std::uint64_t vsize = 0;
  std::string txid;
};

// A reading of the BIP144 bytes apart from the wallet's writer.
ParsedTx parse_tx(const std::string& hex) {
  // Text that is not hex becomes an empty buffer, so the first take(4) throws "cut short" and the
  // test fails there.
  const Bytes raw = hex_decode(hex).value_or(Bytes{});
  std::size_t at = 0;
  auto take = [&](std::size_t n) {
    if (at + n > raw.size()) throw std::runtime_error("cut short");
    Bytes piece(raw.begin() + static_cast<std::ptrdiff_t>(at), raw.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
    return piece;
  };
  // Little-endian integer of n bytes: 02 00 00 00 reads as 2. With n at most 8 the shift stays
  // below 64.
  auto le = [&](std::size_t n) {
    std::uint64_t v = 0;
    const Bytes b = take(n);
    for (std::size_t i = 0; i < n; ++i) v |= std::uint64_t{b[i]} << (8 * i);
    return v;
  };
  // Bitcoin's variable-length count. A first byte below 0xfd is the value itself; 0xfd, 0xfe and
  // 0xff announce 2, 4 or 8 further bytes, so fd 2c 01 reads as 300.
  auto size = [&]() -> std::uint64_t {
    const std::uint64_t first = le(1);
    if (first < 0xfd) return first;
    return le(first == 0xfd ? 2 : first == 0xfe ? 4 : 8);
  };
  ParsedTx tx;
  tx.version = static_cast<std::uint32_t>(le(4));
  // Marker and flag of the witness form. In the old form the input count would stand here, so a
  // transaction without witnesses is rejected instead of being misread.
  if (take(2) != Bytes{0x00, 0x01}) throw std::runtime_error("no marker");
  for (std::uint64_t n = size(); n > 0; --n) {
    ParsedTx::In in;
    Bytes id = take(32);
    // The wire holds the id in internal order. Reversing it gives the display order that utxo_json
    // serves, so the two can be compared as text.
    std::reverse(id.begin(), id.end());
    in.txid = hex_encode(id);
    in.vout = static_cast<std::uint32_t>(le(4));
    in.script_sig = hex_encode(take(size()));
    in.sequence = static_cast<std::uint32_t>(le(4));
    tx.inputs.push_back(in);
  }
  for (std::uint64_t n = size(); n > 0; --n) {
    const std::uint64_t value = le(8);
    tx.outputs.emplace_back(value, hex_encode(take(size())));
  }
  // The witness section starts here. The position is kept because the legacy form ends its outputs
  // at this point and jumps to the lock time.
  const std::size_t outputs_end = at;
  // Witness stacks carry no overall count: there is one per input, in input order, so the inputs
  // must be read first.
  for (auto& in : tx.inputs) {
    for (std::uint64_t n = size(); n > 0; --n) in.witness.push_back(hex_encode(take(size())));
  }
  tx.lock_time = static_cast<std::uint32_t>(le(4));
  if (at != raw.size()) throw std::runtime_error("trailing bytes");
  // Rebuilds the serialization without witnesses: the 4 version bytes, then everything from byte 6
  // (past marker and flag) to the end of the outputs, then the 4 lock-time bytes.
  Bytes legacy(raw.begin(), raw.begin() + 4);
  legacy.insert(legacy.end(), raw.begin() + 6, raw.begin() + static_cast<std::ptrdiff_t>(outputs_end));
  legacy.insert(legacy.end(), raw.end() - 4, raw.end());
  // Weight is three times the legacy size plus the full size, and a virtual byte is four weight
  // units, rounded up. One P2WPKH input with a 71-byte signature and two P2WPKH outputs give 113
  // and 222 bytes: (339 + 222 + 3) / 4 = 141.
  tx.vsize = (3 * legacy.size() + raw.size() + 3) / 4;
  // The id is the double SHA-256 of the legacy bytes only, so signatures in the witness do not
  // change it.
  Sha256Digest id = sha256(sha256(legacy));
  std::reverse(id.begin(), id.end());
  tx.txid = hex_encode(id);
  return tx;
}

// A repeatable 64-digit id for the n-th fake output, different for each n used here. Tests
// recompute it to tell which outputs were spent and in what order.
std::string txid_of(int n) {
  std::string id = hex_encode(sha256(as_bytes(std::to_string(n))));
  return id;
}

// The node's list for these values. Entry i gets txid_of(i) and vout i % 3, so vouts run 0, 1, 2,
// 0 and a mixed-up index shows. An empty vector gives "[]".
std::string utxo_json(const std::vector<std::uint64_t>& values) {
  nlohmann::json list = nlohmann::json::array();
  for (std::size_t i = 0; i < values.size(); ++i) {
    list.push_back({{"txid", txid_of(static_cast<int>(i))}, {"vout", i % 3}, {"value", values[i]}});
  }
  return list.dump();
}

// Each test gets its own fake remote and its own record of broadcasts. A test serves UTXOs, calls
// pay, then reads the result back with broadcast_tx; those that pay more than once clear
// broadcast_bodies in between.
class BtcPaymentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::use_fake_remote(remote);
    // The body is recorded before the answer is chosen, so refused broadcasts can be inspected
    // too. broadcast_answer is read at call time, which lets a test change it after SetUp.
    remote.on_node("POST", "/btc/broadcast", [this](const RecordedRequest& r) {
      broadcast_bodies.push_back(r.body);
      return broadcast_answer;
    });
  }

  void serve_utxos(const std::vector<std::uint64_t>& values) {
    remote.on_node("GET", kUtxoPath, FakeAnswer{200, utxo_json(values)});
  }

  // Runs the whole payment task against the fake. This overload takes exact units, which the
  // zero-amount case needs; the one below takes a double in BTC.
  Outcome pay(Amount amount, std::string recipient = std::string(kRecipient), std::string_view seed = kSeedHex) {
    SendBtcRequest request{std::move(recipient), SecretString(seed), amount};
    return send_btc_task(request);
  }
  // Amounts written as BTC, taken to the nearest satoshi as the send screen takes them.
  Outcome pay(double btc, std::string recipient = std::string(kRecipient), std::string_view seed = kSeedHex) {
    return pay(amount_from_coins(btc, CoinUnit::kSatoshis).value(), std::move(recipient), seed);
  }

  // Only traffic to the node, direct or relayed, in recorded order. Requests with other roles are
  // left out so that counts and indexes refer to node calls.
  std::vector<RecordedRequest> node_requests() const {
    std::vector<RecordedRequest> seen;
    for (auto& r : remote.requests())
      if (r.role == RemoteRole::Node || r.role == RemoteRole::Relay) seen.push_back(r);
    return seen;
  }

  // Expects exactly one broadcast since the last clear. Otherwise it records a failure and returns
  // an empty ParsedTx.
  ParsedTx broadcast_tx() const {
    if (broadcast_bodies.size() != 1) {
      ADD_FAILURE() << broadcast_bodies.size() << " broadcasts";
      return {};
    }
    const auto body = nlohmann::json::parse(broadcast_bodies[0]);
    return parse_tx(body.at("raw_tx").get<std::string>());
  }

  FakeRemote remote;
  // Default answer for tests that are not about the answer itself. Its id differs from the
  // transaction's own, so the success text shows which of the two was used.
  FakeAnswer broadcast_answer{200, R"({"success":true,"txid":"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"})"};
  std::vector<std::string> broadcast_bodies;
};

// Outputs are taken in the listed order until they reach the amount plus 500. What is left beyond
// that becomes change only above 546 satoshis: 10000 - 8953 - 500 = 547 is paid back, while 546
// joins the fee, which is then 1046.
TEST_F(BtcPaymentTest, SelectionChangeAndAmountsToTheNearestSatoshi) {
  const struct {
    std::vector<std::uint64_t> utxos;
    // A double on purpose: 0.29 times 100,000,000 falls just under 29,000,000 in floating point,
    // so truncating would lose a satoshi.
    double amount_btc;
    std::size_t inputs;
    std::uint64_t paid;
    std::optional<std::uint64_t> change;
  } cases[] = {
      {{300, 400}, 0.000002, 2, 200, std::nullopt},            // target 700 reached after both, change 0
      {{10000}, 0.00009, 1, 9000, std::nullopt},               // change 500 goes to the fee
      {{10000}, 0.00008953, 1, 8953, 547},                     // change 547 is paid back
      {{10000}, 0.00008954, 1, 8954, std::nullopt},            // change 546 is not
      {{5000, 100000, 200}, 0.00004, 1, 4000, std::nullopt},   // the first output suffices
      {{30000000}, 0.29, 1, 29000000, 999500},                 // not 28,999,999
      {{200000}, 0.001, 1, 100000, 99500},
      {{1, 2, 3, 100000000}, 0.5, 4, 50000000, 49999506},
  };
  for (const auto& c : cases) {
    broadcast_bodies.clear();
    serve_utxos(c.utxos);
    const Outcome outcome = pay(c.amount_btc);
    ASSERT_TRUE(outcome.succeeded) << c.amount_btc << ": " << outcome.text;
    EXPECT_EQ(outcome.text, "✅ BTC envoyés ! TXID : 0123456789...");
    const ParsedTx tx = broadcast_tx();
    EXPECT_EQ(tx.version, 2u);
    EXPECT_EQ(tx.lock_time, 0u);
    ASSERT_EQ(tx.inputs.size(), c.inputs) << c.amount_btc;
    for (std::size_t i = 0; i < tx.inputs.size(); ++i) {
      // Pins the order of inputs as well as the choice: input i must be the i-th output the node
      // listed.
      EXPECT_EQ(tx.inputs[i].txid, txid_of(static_cast<int>(i)));
      EXPECT_EQ(tx.inputs[i].vout, i % 3);
      // Native witness spends keep the signature script empty; signature and public key sit in the
      // witness, in that order.
      EXPECT_EQ(tx.inputs[i].script_sig, "");
      EXPECT_EQ(tx.inputs[i].sequence, 0xFFFFFFFFu);
      ASSERT_EQ(tx.inputs[i].witness.size(), 2u);
      EXPECT_EQ(tx.inputs[i].witness[1], kOwnPubkey);
      // The signature's last byte is its hash type, 01 for SIGHASH_ALL.
      EXPECT_EQ(tx.inputs[i].witness[0].substr(tx.inputs[i].witness[0].size() - 2), "01");
    }
    // The payment comes first and change second. Other tests rely on this when they read
    // outputs[0] as the amount paid.
    ASSERT_EQ(tx.outputs.size(), c.change ? 2u : 1u) << c.amount_btc;
    EXPECT_EQ(tx.outputs[0], std::make_pair(c.paid, std::string(kRecipientScript)));
    if (c.change) {
      EXPECT_EQ(tx.outputs[1], std::make_pair(*c.change, own_script_hex()));
    }
    // Within this size the flat 500 satoshis still pay at least one per virtual byte, so the exact
    // change amounts above hold.
    EXPECT_LE(tx.vsize, 500u);
  }
}

// The UTXO list is read straight from the node, but the broadcast arrives under the relay role.
// The test fixes that split, the count of two requests and the literal text of the body.
TEST_F(BtcPaymentTest, RequestsGoDirectThenThroughTheRelayWithTheExactBody) {
  serve_utxos({50000});
  ASSERT_TRUE(pay(0.0001).succeeded);
  const auto seen = node_requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].role, RemoteRole::Node);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].target, "/api/btc/utxos?address=" + std::string(kOwnAddress));
  EXPECT_EQ(seen[1].role, RemoteRole::Relay);
  EXPECT_EQ(seen[1].path, "/btc/broadcast");
  const auto body = nlohmann::ordered_json::parse(seen[1].body);
  ASSERT_EQ(body.size(), 1u);
  EXPECT_EQ(body.begin().key(), raw_tx_key());
  // Compares the raw text, not the parsed value, so added whitespace or another key would fail.
  EXPECT_EQ(seen[1].body, R"({"raw_tx":")" + body["raw_tx"].get<std::string>() + R"("})");
  const std::string hex = body["raw_tx"].get<std::string>();
  EXPECT_EQ(hex, hex_encode(hex_decode(hex).value()));  // lowercase
}

// Amount and seed are checked before any traffic, and each refusal has its own text. Dropping one
// digit leaves 127, an odd count; "00ff" is sound hex but only 2 bytes, where BIP32 asks for at
// least 16.
TEST_F(BtcPaymentTest, NothingIsAskedForAPaymentOfNothingOrABadSeed) {
  serve_utxos({100000});
  const Amount kSome = Amount::from_units(100'000);
  const struct {
    Amount amount;
    std::string seed;
    std::string text;
  } cases[] = {
      {Amount(), std::string(kSeedHex), std::string(texts::kZeroAmount)},
      {kSome, std::string(kSeedHex.substr(1)), std::string(texts::kInvalidSeed)},         // odd length
      {kSome, "zz" + std::string(kSeedHex.substr(2)), std::string(texts::kInvalidSeed)},  // not hex
      {kSome, "", std::string(texts::kInvalidSeed)},
      {kSome, "00ff", std::string(texts::kInvalidSeed)},  // no BIP32 seed: refused, not fatal
  };
  for (const auto& c : cases) {
    remote.clear_requests();
    const Outcome outcome = pay(c.amount, std::string(kRecipient), c.seed);
    EXPECT_FALSE(outcome.succeeded) << c.seed;
    EXPECT_EQ(outcome.text, c.text) << c.seed;
    // Looks at every role, not just the node's, so a stray request of another kind fails too.
    EXPECT_TRUE(remote.requests().empty()) << c.seed;
  }
}

// One bad entry refuses the answer as a whole. A list that parses but does not reach amount plus
// 500 is a shortage instead: 100499 is one satoshi under 100000 + 500. The malformed ids carry
// 1,000,000, enough to pay, so only the id can be the cause. A non-200 body is passed on in the
// text.
TEST_F(BtcPaymentTest, UtxoAnswersThatCannotBeSpent) {
  const std::string good_id = txid_of(0);
  const struct {
    FakeAnswer answer;
    std::string text;
  } cases[] = {
      {{200, "pas du json"}, std::string(texts::kUtxoParseError)},
      {{200, "{}"}, std::string(texts::kUtxoParseError)},
      {{200, R"([{"txid":"ab","vout":0}])"}, std::string(texts::kUtxoParseError)},
      {{200, R"([{"txid":")" + good_id + R"(","vout":-1,"value":1000000}])"}, std::string(texts::kUtxoParseError)},
      {{200, "[] x"}, std::string(texts::kUtxoParseError)},
      {{200, "[] \n"}, std::string(texts::kInsufficientFunds)},
      {{200, "[]"}, std::string(texts::kInsufficientFunds)},
      {{200, R"([{"txid":")" + good_id + R"(","vout":0,"value":100499}])"}, std::string(texts::kInsufficientFunds)},
      // The id must be 64 hex digits to name an outpoint.
      {{200, R"([{"txid":")" + good_id.substr(1) + R"(","vout":0,"value":1000000}])"}, std::string(texts::kUtxoBadTxid)},
      {{200, R"([{"txid":")" + good_id + R"(00","vout":0,"value":1000000}])"}, std::string(texts::kUtxoBadTxid)},
      {{200, R"([{"txid":"g)" + good_id.substr(1) + R"(","vout":0,"value":1000000}])"}, std::string(texts::kUtxoBadTxid)},
      {{500, "panne"}, "❌ Rejeté par le Nœud : panne"},
  };
  for (const auto& c : cases) {
    remote.on_node("GET", kUtxoPath, c.answer);
    const Outcome outcome = pay(0.001);
    EXPECT_FALSE(outcome.succeeded) << c.answer.body;
    EXPECT_EQ(outcome.text, c.text) << c.answer.body;
  }
  // Checked once for all cases, as nothing clears the record in the loop.
  EXPECT_TRUE(broadcast_bodies.empty());
}

// Each vector's address is served an empty list, so the payment stops at insufficient funds after
// a single request, and that request's target shows which address the seed derived.
TEST_F(BtcPaymentTest, UtxosAreAskedForTheSeedsOwnBip84Address) {
  const auto vectors = nlohmann::json::parse(testing::read_vector_file("bip84-testnet.json"));
  ASSERT_GE(vectors.size(), 2u);
  for (const auto& v : vectors) {
    const std::string address = v.at("address").get<std::string>();
    remote.on_node("GET", "/btc/utxos?address=" + address, FakeAnswer{200, "[]"});
    remote.clear_requests();
    const Outcome outcome = pay(0.001, std::string(kRecipient), v.at("seed_hex").get<std::string>());
    EXPECT_EQ(outcome.text, texts::kInsufficientFunds) << address;
    const auto seen = node_requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].target, "/api/btc/utxos?address=" + address);
  }
}

// With an empty wallet, a malformed recipient and a main-network one both report missing funds,
// which fixes the order of the two checks as users see it.
TEST_F(BtcPaymentTest, FundsAreCheckedBeforeTheRecipient) {
  serve_utxos({});
  EXPECT_EQ(pay(0.001, "pas une adresse").text, texts::kInsufficientFunds);
  EXPECT_EQ(pay(0.001, "bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t4").text, texts::kInsufficientFunds);
}

// Accepted forms must yield their exact script: P2WPKH in either letter case, P2PKH, P2SH, P2WSH
// and taproot. A well-formed address of another network is told apart from one that does not
// parse. The tb1z entry is refused for its checksum: versions above 0 need Bech32m.
TEST_F(BtcPaymentTest, RecipientFormsAndNetworks) {
  serve_utxos({1000000});
  const struct {
    std::string recipient;
    std::optional<std::string> script;  // the payment's output script when accepted
    std::string refusal;
  } cases[] = {
      {std::string(kRecipient), std::string(kRecipientScript), ""},
      {"TB1QW508D6QEJXTDG4Y5R3ZARVARY0C5XW7KXPJZSX", std::string(kRecipientScript), ""},
      {"mpXwg4jMtRhuSpVq4xS3HFHmCmWp9NyGKt", "76a91462e907b15cbf27d5425399ebf6f0fb50ebb88f1888ac", ""},
      {"2N2GDNJ4rEm6NxfMC9ck8VuRdheQzXWaNZv", "a91462e907b15cbf27d5425399ebf6f0fb50ebb88f1887", ""},
      {"tb1qrp33g0q5c5txsp9arysrx4k6zdkfs4nce4xj0gdcccefvpysxf3q0sl5k7",
       "00201863143c14c5166804bd19203356da136c985678cd4d27a1b8c6329604903262", ""},
      {"tb1pqqqqp399et2xygdj5xreqhjjvcmzhxw4aywxecjdzew6hylgvsesf3hn0c",
       "5120000000c4a5cad46221b2a187905e5266362b99d5e91c6ce24d165dab93e86433", ""},
      {"bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t4", std::nullopt, std::string(texts::kNotTestnetAddress)},
      {"1A1zP1eP5QGefi2DMPTfTL5SLmv7DivfNa", std::nullopt, std::string(texts::kNotTestnetAddress)},
      {"3Ai1JZ8pdJb2ksieUV8FsxSNVJCpoPi8W6", std::nullopt, std::string(texts::kNotTestnetAddress)},
      {"bcrt1qw508d6qejxtdg4y5r3zarvary0c5xw7kygt080", std::nullopt, std::string(texts::kNotTestnetAddress)},
      {std::string(kRecipient) + " ", std::nullopt, std::string(texts::kInvalidAddress)},
      {"tb1z0xlxvlhemja6c4dqv22uapctqupfhlxm9h8z3k2e72q4k9hcz7vqglt7rf", std::nullopt,
       std::string(texts::kInvalidAddress)},
      {"", std::nullopt, std::string(texts::kInvalidAddress)},
  };
  for (const auto& c : cases) {
    broadcast_bodies.clear();
    const Outcome outcome = pay(0.001, c.recipient);
    if (c.script) {
      ASSERT_TRUE(outcome.succeeded) << c.recipient << ": " << outcome.text;
      EXPECT_EQ(broadcast_tx().outputs.at(0).second, *c.script) << c.recipient;
    } else {
      EXPECT_FALSE(outcome.succeeded) << c.recipient;
      EXPECT_EQ(outcome.text, c.refusal) << c.recipient;
      EXPECT_TRUE(broadcast_bodies.empty()) << c.recipient;
    }
  }
}

// Success needs HTTP 200 and a JSON object whose "success" is the boolean true; the string "true"
// does not count, and an "error" beside true is ignored. The id is cut to ten characters, not
// bytes, so accented letters stay whole. Without a string id the wallet shows its own.
TEST_F(BtcPaymentTest, BroadcastAnswers) {
  serve_utxos({1000000});
  const std::string id = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
  const struct {
    FakeAnswer answer;
    bool succeeded;
    std::string text;  // "{own}" stands for our own transaction id's first 10
  } cases[] = {
      {{200, R"({"success":true,"txid":")" + id + R"("})"}, true, "✅ BTC envoyés ! TXID : 0123456789..."},
      {{200, R"({"success":true,"txid":"abc"})"}, true, "✅ BTC envoyés ! TXID : abc..."},
      {{200, R"({"success":true,"txid":""})"}, true, "✅ BTC envoyés ! TXID : ..."},
      {{200, R"({"success":true,"txid":"éèàç€ùûîôâêë"})"}, true, "✅ BTC envoyés ! TXID : éèàç€ùûîôâ..."},
      {{200, R"({"success":true})"}, true, "{own}"},
      {{200, R"({"success":true,"txid":42})"}, true, "{own}"},
      {{200, R"({"success":true,"error":"x","txid":"abcdef0123456"})"}, true, "✅ BTC envoyés ! TXID : abcdef0123..."},
      {{200, R"({"success":false,"error":"x"})"}, false, "❌ Erreur Nœud : x"},
      {{200, R"({"success":false})"}, false, "❌ Erreur Nœud : Rejeté"},
      {{200, R"({"success":false,"error":7})"}, false, "❌ Erreur Nœud : Rejeté"},
      {{200, R"({"success":"true","txid":"abc"})"}, false, "❌ Erreur Nœud : Rejeté"},
      {{200, R"({"txid":"abc"})"}, false, "❌ Erreur Nœud : Rejeté"},
      {{200, "OK"}, false, "❌ Erreur Nœud : Rejeté"},
      {{200, ""}, false, "❌ Erreur Nœud : Rejeté"},
      {{200, "[true]"}, false, "❌ Erreur Nœud : Rejeté"},
      {{400, "double dépense"}, false, "❌ Rejeté par le Nœud : double dépense"},
  };
  for (const auto& c : cases) {
    broadcast_bodies.clear();
    broadcast_answer = c.answer;
    const Outcome outcome = pay(0.001);
    EXPECT_EQ(outcome.succeeded, c.succeeded) << c.answer.body;
    std::string expected = c.text;
    // The wallet's own id is worked out afresh from the broadcast bytes, so the text is checked
    // against parse_tx rather than a stored value.
    if (expected == "{own}") expected = "✅ BTC envoyés ! TXID : " + broadcast_tx().txid.substr(0, 10) + "...";
    EXPECT_EQ(outcome.text, expected) << c.answer.body;
  }
}

TEST_F(BtcPaymentTest, LargeTransactionsPayOneSatoshiPerVirtualByte) {
  // Twenty inputs: about 1,400 virtual bytes, where 500 satoshis would fall
  // below the relay floor.
  serve_utxos(std::vector<std::uint64_t>(30, 10000));
  // 190000 + 500 needs twenty of the 10000-satoshi outputs. With 71-byte signatures the size is
  // 1428, so the fee rises to about that and the change falls to about 8572.
  ASSERT_TRUE(pay(0.0019).succeeded);
  const ParsedTx tx = broadcast_tx();
  std::uint64_t paid_in = 10000 * tx.inputs.size();
  std::uint64_t paid_out = 0;
  for (const auto& [value, script] : tx.outputs) paid_out += value;
  EXPECT_GT(tx.vsize, 500u);
  ASSERT_EQ(tx.outputs.size(), 2u);
  // At least 1 sat/vB of the signed transaction. The fee is the size of an
  // earlier signing of the same inputs and outputs: signature lengths vary
  // by a byte with what they sign, so at most a byte per signature over.
  const std::uint64_t fee = paid_in - paid_out;
  EXPECT_GE(fee, tx.vsize);
  // A witness byte weighs a quarter of a virtual byte, so one byte per signature over twenty
  // inputs adds at most (20 + 3) / 4 = 5.
  EXPECT_LE(fee, tx.vsize + (tx.inputs.size() + 3) / 4);
  EXPECT_EQ(tx.outputs[0].first, 190000u);

  // A small one stays at exactly 500.
  broadcast_bodies.clear();
  serve_utxos({10000});
  ASSERT_TRUE(pay(0.00001).succeeded);
  const ParsedTx small = broadcast_tx();
  EXPECT_EQ(10000 - small.outputs[0].first - small.outputs[1].first, 500u);
}

// Ten inputs with change come to about 750 virtual bytes. The first payment needs 95000 + 750 and
// fits in 100000; the second needs 99500 plus about 719 even without change, and no eleventh
// output is there to add.
TEST_F(BtcPaymentTest, AFeeRaisedBySizeCanTakeAnotherInputOrRunOutOfFunds) {
  // 95,500 is reached with ten inputs; the signed size then asks more than
  // 500, and ten inputs still cover it with a smaller change.
  serve_utxos(std::vector<std::uint64_t>(12, 10000));
  ASSERT_TRUE(pay(0.00095).succeeded);
  ParsedTx tx = broadcast_tx();
  std::uint64_t out = 0;
  for (const auto& o : tx.outputs) out += o.first;
  EXPECT_GE(10000 * tx.inputs.size() - out, tx.vsize);
  EXPECT_GT(tx.vsize, 500u);

  // Exactly amount + 500 in ten outputs: at 1 sat/vB the funds fall short.
  broadcast_bodies.clear();
  serve_utxos(std::vector<std::uint64_t>(10, 10000));
  const Outcome short_of_fee = pay(0.000995);
  EXPECT_EQ(short_of_fee.text, texts::kInsufficientFunds);
  EXPECT_TRUE(broadcast_bodies.empty());
}

// The environment variable wins when it is set and not empty. Otherwise the root is two levels
// above the compiled-in vectors path, as /src is for /src/tests/vectors.
std::filesystem::path source_dir() {
  if (const char* dir = std::getenv("ORBANITE_SOURCE_DIR"); dir && *dir) return dir;
  return std::filesystem::path(ORBANITE_TEST_VECTORS_DEFAULT).parent_path().parent_path();
}

// Runs the independent reader on one broadcast; its JSON line.
nlohmann::json second_reading(const std::string& raw_tx, const std::vector<std::uint64_t>& utxos,
                              const std::string& recipient, std::uint64_t amount) {
  nlohmann::json input = {{"raw_tx", raw_tx}, {"recipient", recipient}, {"amount", amount},
                          {"own_address", kOwnAddress}, {"pubkey", kOwnPubkey}};
  input["utxos"] = nlohmann::json::array();
  // Repeats the id and vout rule of utxo_json, so the script can match inputs to values. It needs
  // the values because a BIP143 signature commits to the amount spent.
  for (std::size_t i = 0; i < utxos.size(); ++i) input["utxos"].push_back({txid_of(static_cast<int>(i)), i % 3, utxos[i]});
  // Process id and amount in the name keep parallel runs and successive cases apart.
  const auto path = std::filesystem::temp_directory_path() /
                    ("btc_payment_" + std::to_string(::getpid()) + "_" + std::to_string(amount) + ".json");
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before python3 opens it.
  std::ofstream(path) << input.dump();
  const std::string command =
      "python3 '" + (source_dir() / "tests/operations/scripts/check_btc_payment.py").string() + "' '" + path.string() + "'";
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    const int status = ::pclose(pipe);
    EXPECT_EQ(status, 0) << output;
  } else {
    ADD_FAILURE() << "cannot run python3";
  }
  std::filesystem::remove(path);
  // Parsing without exceptions: output that is not JSON gives a discarded value, which the
  // caller's is_object check turns into a test failure.
  return nlohmann::json::parse(output, nullptr, false);
}

// Covers change folded into the fee (4000 + 7000 - 10000 leaves 1000), change paid back, and a
// many-input payment whose fee follows its size. Size, id and fee must agree between the script
// and parse_tx.
TEST_F(BtcPaymentTest, ASecondImplementationReadsAndVerifiesThePayment) {
  const struct {
    std::vector<std::uint64_t> utxos;
    double amount;
    std::string recipient;
  } cases[] = {
      {{4000, 7000, 90000, 5}, 0.0001, "tb1pqqqqp399et2xygdj5xreqhjjvcmzhxw4aywxecjdzew6hylgvsesf3hn0c"},
      {{10000}, 0.00009, "mpXwg4jMtRhuSpVq4xS3HFHmCmWp9NyGKt"},
      {{12345678}, 0.1, "2N2GDNJ4rEm6NxfMC9ck8VuRdheQzXWaNZv"},
      {std::vector<std::uint64_t>(25, 20000), 0.0045, std::string(kRecipient)},
  };
  for (const auto& c : cases) {
    broadcast_bodies.clear();
    serve_utxos(c.utxos);
    ASSERT_TRUE(pay(c.amount, c.recipient).succeeded);
    const ParsedTx tx = broadcast_tx();
    // Selection follows the listed order, so the spent outputs are the first ones, as many as
    // there are inputs.
    std::vector<std::uint64_t> spent(c.utxos.begin(), c.utxos.begin() + static_cast<std::ptrdiff_t>(tx.inputs.size()));
    const auto raw = nlohmann::json::parse(broadcast_bodies[0]).at("raw_tx").get<std::string>();
    const auto reading = second_reading(raw, spent, c.recipient, tx.outputs[0].first);
    ASSERT_TRUE(reading.is_object()) << c.recipient;
    // A missing key falls back to a value that fails the check, so an incomplete report cannot
    // pass.
    EXPECT_EQ(reading.value("ok", false), true) << reading.dump();
    EXPECT_EQ(reading.value("vsize", 0u), tx.vsize);
    EXPECT_EQ(reading.value("txid", ""), tx.txid);
    std::uint64_t paid_in = 0;
    for (std::uint64_t v : spent) paid_in += v;
    std::uint64_t paid_out = 0;
    for (const auto& o : tx.outputs) paid_out += o.first;
    const std::uint64_t fee = reading.value("fee", std::uint64_t{0});
    EXPECT_EQ(fee, paid_in - paid_out);
    EXPECT_GE(fee, std::max<std::uint64_t>(500, tx.vsize));
    // With change the fee is the floor itself, give or take signature bytes.
    if (tx.outputs.size() == 2) {
      EXPECT_LE(fee, std::max<std::uint64_t>(500, tx.vsize + (tx.inputs.size() + 3) / 4));
    }
  }
}

}  // namespace
}  // namespace orbanite::ops
