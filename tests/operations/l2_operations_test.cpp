// The bridge deposit, the sequencer bond, its withdrawal and the L2 status
// against the loopback node: the marker outputs, the self-deposit's
// announced key, which bond a withdrawal takes, the fee taken from the bond,
// and the refusals made before anything is built.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "operations/l2/bridge.h"
#include "operations/l2/l2_markers.h"
#include "operations/l2/stake.h"
#include "operations/l2/withdrawal.h"
#include "operations/pipeline/output_memo.h"
#include "operations/pipeline/spend_recipes.h"
#include "primitives/signing/signing.h"
#include "primitives/common/encoding.h"
#include "primitives/lattice/lattice.h"
#include "primitives/ring/ring.h"
#include "tests/support/fake_remote.h"
#include "tests/support/output_sealer.h"
#include "tests/operations/spend_fixture.h"
#include "tests/support/temp_data_dir.h"
#include "tests/support/wots_verifier.h"
#include "wallet/chain/output_open.h"
#include "wallet/files/wallet_cache_file.h"

namespace orbanite::ops {
namespace {

using testing::FakeAnswer;
using testing::FakeBlock;
using testing::kOrba;
using testing::RecordedRequest;

// The bridge, stake and withdrawal tests share this fixture. coin and bond build the transactions
// a test serves as its chain; bridge, stake and unstake run a task with the fixture's wallet; the
// remaining helpers work out from the wallet's own secrets what the posted transaction should
// contain. A test therefore serves a chain first, runs the task, and then reads
// posted_transactions, the index file and the cache.
class L2OperationsTest : public testing::SpendTest {
 protected:
  // A transfer with a single output sealed to this wallet, the amount in flames.
  Transaction coin(std::uint64_t amount) {
    return orbanite::testing::transfer({orbanite::testing::value_output(public_key, "pq_orba_", amount)});
  }

  // A bond of this wallet, in a transaction of `kind`.
  Transaction bond(std::string l2_name, std::string amount_text, bool as_stake = true) {
    // The amount goes in as text, just as a bond carries it in clear, so a test can also write one
    // that does not parse. With as_stake false the marker sits in an ordinary transfer, which a
    // withdrawal must not take for a bond.
    TransactionOutput output = orbanite::testing::clear_output(bond_marker_address(keys.orba_address), "L2_STAKE_LOCK",
                                                     amount_text);
    // A recognisable commitment, so that the withdrawal test can tell that the input's commitment
    // was copied from the bond.
    output.lattice_commitment.t_vector = bond_commitment();
    Transaction transaction = orbanite::testing::transfer({std::move(output)});
    if (as_stake) transaction.tx_type = L2Stake{std::move(l2_name), "sequencer-key"};
    return transaction;
  }

  static std::vector<std::uint64_t> bond_commitment() { return std::vector<std::uint64_t>(lattice::kLweDimension, 42); }

  // Amounts written as ORBA, taken to the nearest flame as the screens take them.
  static Amount flames(double orba) { return amount_from_coins(orba, CoinUnit::kFlames).value(); }
  // Takes the amount in flames as it is, for values a double cannot carry exactly, such as 2^64 -
  // 1. The overload below rounds an ORBA figure to flames and passes it on here.
  Outcome bridge(Amount amount, std::string network = "pelican", std::string receiver = "receiver-key") {
    return bridge_task(BridgeRequest{std::move(network), std::move(receiver), amount, wallet()});
  }
  Outcome bridge(double orba, std::string network = "pelican", std::string receiver = "receiver-key") {
    return bridge(flames(orba), std::move(network), std::move(receiver));
  }
  Outcome stake(double orba, std::string name = "mon_rollup") {
    return stake_task(StakeRequest{std::move(name), "sequencer-key", flames(orba), wallet()});
  }
  Outcome unstake(std::string name) { return unstake_task(UnstakeRequest{std::move(name), wallet()}); }

  // Tries the wallet's secret on every output and lists the amounts of those that open, in output
  // order. Clear marker outputs do not open and are passed over, so for a deposit or a bond the
  // list is the change. An output that opens but has no readable memo fails the test.
  std::vector<std::uint64_t> opened_amounts(const Transaction& transaction) {
    const SecretBytes secret = std::move(*hex_decode_secret(keys.kyber_secret_hex));
    std::vector<std::uint64_t> amounts;
    for (const auto& output : transaction.outputs) {
      auto payload = open_sealed_output(output.kyber_capsule, output.aes_vault, secret);
      if (!payload) continue;
      auto memo = read_output_memo(*payload);
      EXPECT_TRUE(memo.has_value()) << *payload;
      if (memo) amounts.push_back(memo->amount.units());
    }
    return amounts;
  }

  // Derives the public key of an index from the first 32 bytes of the master seed, so that a test
  // can name the key it expects without asking the code under test.
  std::string key_text(std::uint32_t index) {
    const SecretBytes seed = std::move(*hex_decode_secret(keys.master_seed_hex));
    return wots_keygen_from_seed(seed.view().first(32), index).public_key;
  }

  // The key image depends on the capsule and the wallet's secret. The capsule is the same constant
  // for each bond, so all the bonds of one wallet share this image, and spending one marks the
  // others spent. The refusals of a second bond rest on this.
  std::string bond_key_image() {
    const SecretBytes secret = std::move(*hex_decode_secret(keys.kyber_secret_hex));
    return output_key_image("L2_STAKE_LOCK", secret);
  }

  // Checks the announced key against the index and then the signature against that key, over the
  // transaction's signing hash. The assertion in the middle guards the dereference; when it fails
  // it leaves this helper, not the calling test.
  void expect_signed_by(const Transaction& transaction, std::uint32_t index) {
    EXPECT_EQ(transaction.public_key, key_text(index));
    ASSERT_TRUE(transaction.wots_signature.has_value());
    EXPECT_TRUE(orbanite::testing::wots_signature_verifies(transaction.wots_signature->chains, transaction.public_key,
                                                 transaction_signing_hash(transaction)));
  }

};

TEST(L2Markers, TheBridgeMarkerUsesTheFullUpperCaseMapping) {
  // Upper-casing byte by byte would leave "ß" and the ligature as they are. The full Unicode
  // mapping can lengthen a name, so the marker may have more letters than the name typed. Digits,
  // hyphens and underscores stay, and an empty name gives the bare prefix.
  const struct {
    const char* name;
    const char* marker;
  } cases[] = {
      {"pelican", "BRIDGE_L2_PELICAN"},
      {"Straße", "BRIDGE_L2_STRASSE"},    // one letter becomes two
      {"mon_rollup-2", "BRIDGE_L2_MON_ROLLUP-2"},
      {"ﬁnal", "BRIDGE_L2_FINAL"},        // a ligature splits
      {"istanbul", "BRIDGE_L2_ISTANBUL"},  // no locale-dependent dotted capital
      {"ONS", "BRIDGE_L2_ONS"},
      {"", "BRIDGE_L2_"},
  };
  for (const auto& c : cases) EXPECT_EQ(bridge_marker_address(c.name), c.marker) << c.name;
}

TEST_F(L2OperationsTest, ADepositLocksTheAmountInClearAndReturnsTheChange) {
  // One coin of 5,000,000,000 flames. The deposit needs 2,500,000,000 plus the fee of 1000, which
  // leaves a change of 2,499,999,000.
  serve_transactions({coin(5 * kOrba)});
  const Outcome outcome = bridge(2.5, "straße");
  ASSERT_TRUE(outcome.succeeded) << outcome.text;
  // The text and the transaction type keep the name as typed; the marker address is the one place
  // where it is upper-cased.
  EXPECT_EQ(outcome.text, "✅ 2.5 ORBA verrouillés avec succès pour le réseau L2 straße !");
  // Index 0 signed, so 1 is the next free index, both in the outcome and in the wallet's index
  // file.
  EXPECT_EQ(outcome.next_wots_index, 1u);
  EXPECT_EQ(data_dir_.wallet_file("Principal.wots"), "1");

  const auto transactions = posted_transactions();
  ASSERT_EQ(transactions.size(), 1u);
  const Transaction& sent = transactions[0];
  EXPECT_EQ(sent.tx_type, TransactionType(L2BridgeLock{"straße", "receiver-key"}));
  ASSERT_EQ(sent.outputs.size(), 2u);
  EXPECT_EQ(sent.outputs[0].stealth_address, "BRIDGE_L2_STRASSE");
  EXPECT_EQ(sent.outputs[0].kyber_capsule, "L2_BRIDGE_LOCK");
  EXPECT_EQ(sent.outputs[0].aes_vault, "2500000000");  // the whole amount; the fee is not taken from it
  // Although its amount is in clear, the marker output still carries a commitment vector of full
  // length.
  EXPECT_EQ(sent.outputs[0].lattice_commitment.t_vector.size(), lattice::kLweDimension);
  EXPECT_TRUE(sent.outputs[1].stealth_address.starts_with("pq_orba_"));
  EXPECT_EQ(sent.outputs[1].stealth_address.size(), 8u + 16u);
  // The change in one output, not split into denominations.
  EXPECT_EQ(opened_amounts(sent), (std::vector<std::uint64_t>{5 * kOrba - 2'500'000'000 - 1000}));
  EXPECT_EQ(sent.fee, 1000u);
  ASSERT_EQ(sent.inputs.size(), 1u);
  expect_signed_by(sent, 0);
}

TEST_F(L2OperationsTest, InputsCoveringExactlyTheNeedGiveTheDepositAlone) {
  // The coin equals the amount plus the fee, so the change is 0 and no output is made for it.
  serve_transactions({coin(2 * kOrba + 1000)});
  const Outcome outcome = bridge(2);
  ASSERT_TRUE(outcome.succeeded) << outcome.text;
  EXPECT_EQ(outcome.text, "✅ 2 ORBA verrouillés avec succès pour le réseau L2 pelican !");
  const auto transactions = posted_transactions();
  ASSERT_EQ(transactions.size(), 1u);
  ASSERT_EQ(transactions[0].outputs.size(), 1u);
  EXPECT_EQ(transactions[0].outputs[0].aes_vault, "2000000000");
}

TEST_F(L2OperationsTest, ASelfDepositAnnouncesAKeyThatSignedNothing) {
  serve_transactions({coin(5 * kOrba)});
  // The receiver is the wallet's own address without a prefix, which is what makes this a
  // self-deposit.
  const Outcome outcome = bridge(1, "ONS", keys.orba_address);
  ASSERT_TRUE(outcome.succeeded) << outcome.text;
  const auto transactions = posted_transactions();
  ASSERT_EQ(transactions.size(), 1u);
  const Transaction& sent = transactions[0];
  expect_signed_by(sent, 0);
  // "{address}|{key}": the next free key, not the one that signed.
  EXPECT_EQ(sent.tx_type, TransactionType(L2BridgeLock{"ONS", keys.orba_address + "|" + key_text(1)}));
  // Both burned: the index file and the held index move past the two.
  EXPECT_EQ(outcome.next_wots_index, 2u);
  EXPECT_EQ(data_dir_.wallet_file("Principal.wots"), "2");
  // Key 1 signed nothing, yet it is recorded as used beside key 0: the record covers an announced
  // key as well as a signing one.
  const WalletCache cache = load_wallet_cache("Principal");
  EXPECT_TRUE(cache.known_used_wots_pubkeys.contains(key_text(0)));
  EXPECT_TRUE(cache.known_used_wots_pubkeys.contains(key_text(1)));
}

TEST_F(L2OperationsTest, OnlyTheBareOwnAddressIsASelfDeposit) {
  // Each coin alone covers 1 ORBA and the fee.
  serve_transactions({coin(5 * kOrba), coin(5 * kOrba)});
  // With a prefix the receiver is passed through unchanged and no key is appended, although the
  // address behind it is the wallet's. Two deposits thus move the index to 2; announcing a key
  // each time would have moved it to 4.
  for (const std::string& receiver : {"pq_orba_" + keys.orba_address, "L2_ORBA_" + keys.orba_address}) {
    ASSERT_TRUE(bridge(1, "ONS", receiver).succeeded);
  }
  const auto transactions = posted_transactions();
  ASSERT_EQ(transactions.size(), 2u);
  EXPECT_EQ(transactions[0].tx_type, TransactionType(L2BridgeLock{"ONS", "pq_orba_" + keys.orba_address}));
  EXPECT_EQ(transactions[1].tx_type, TransactionType(L2BridgeLock{"ONS", "L2_ORBA_" + keys.orba_address}));
  EXPECT_EQ(data_dir_.wallet_file("Principal.wots"), "2");  // one key each
}

TEST_F(L2OperationsTest, DepositAmountsRefusedBeforeAnythingIsBuilt) {
  serve_transactions({coin(3 * kOrba)});
  // In the second case adding the fee to 2^64 - 1 would wrap round to 999 flames, a target the
  // 3-ORBA coin could cover, so the overflow has to be caught before coins are selected.
  const struct {
    Amount amount;
    const char* text;  // empty: any refusal
  } cases[] = {
      {Amount(), "❌ Montant nul : indiquez un montant supérieur à 0 ORBA."},
      {Amount::from_units(std::numeric_limits<std::uint64_t>::max()), ""},  // the fee would wrap the target
      {flames(100), "❌ Fonds insuffisants."},
  };
  for (const auto& c : cases) {
    const Outcome outcome = bridge(c.amount);
    EXPECT_FALSE(outcome.succeeded) << c.amount.units();
    if (*c.text) {
      EXPECT_EQ(outcome.text, c.text) << c.amount.units();
    }
    EXPECT_FALSE(outcome.next_wots_index.has_value()) << c.amount.units();
  }
  EXPECT_TRUE(posted_transactions().empty());
  EXPECT_EQ(data_dir_.wallet_file("Principal.wots"), "");  // no key burned
}

TEST_F(L2OperationsTest, ARefusedDepositKeepsItsKeyBurned) {
  serve_transactions({coin(3 * kOrba)});
  // The node refuses after the signed transaction has reached it. A WOTS key must sign only once,
  // so the index stays advanced and a new attempt takes the next key.
  send_answer = FakeAnswer{400, "refusé"};
  const Outcome outcome = bridge(1);
  EXPECT_FALSE(outcome.succeeded);
  EXPECT_EQ(outcome.text, "❌ Rejeté par le Nœud : refusé");
  EXPECT_EQ(outcome.next_wots_index, 1u);
  EXPECT_EQ(data_dir_.wallet_file("Principal.wots"), "1");
}

TEST_F(L2OperationsTest, AStakeLocksTheBondUnderTheWalletsMarker) {
  serve_transactions({coin(3 * kOrba)});
  const Outcome outcome = stake(1.5, "Mon_Rollup");
  ASSERT_TRUE(outcome.succeeded) << outcome.text;
  // The name keeps its case here and in the transaction type.
  EXPECT_EQ(outcome.text, "🎉 Caution verrouillée avec succès ! La L2 'Mon_Rollup' est prête à être ancrée.");
  EXPECT_EQ(outcome.next_wots_index, 1u);
  const auto transactions = posted_transactions();
  ASSERT_EQ(transactions.size(), 1u);
  const Transaction& sent = transactions[0];
  EXPECT_EQ(sent.tx_type, TransactionType(L2Stake{"Mon_Rollup", "sequencer-key"}));
  ASSERT_EQ(sent.outputs.size(), 2u);
  EXPECT_EQ(sent.outputs[0].stealth_address, "L2_STAKE_" + keys.orba_address);  // the wallet, not the L2 name
  EXPECT_EQ(sent.outputs[0].kyber_capsule, "L2_STAKE_LOCK");
  EXPECT_EQ(sent.outputs[0].aes_vault, "1500000000");
  // 3,000,000,000 - 1,500,000,000 - 1000 = 1,499,999,000 flames of change: the fee of locking
  // comes out of the wallet's coins, not out of the bond.
  EXPECT_EQ(opened_amounts(sent), (std::vector<std::uint64_t>{3 * kOrba - 1'500'000'000 - 1000}));
  expect_signed_by(sent, 0);
}

TEST_F(L2OperationsTest, StakeRefusals) {
  // A bond must exceed the 1000 flames its own withdrawal will cost, so 0.000001 ORBA, exactly
  // 1000, is refused. The last row adds a transaction spending the shared key image: the old bond
  // is gone, but a new one would have an image already spent.
  const struct {
    std::vector<Transaction> chain;
    double amount;
    std::string text;
  } cases[] = {
      {{coin(3 * kOrba)}, 0, "❌ Montant nul : indiquez un montant supérieur à 0 ORBA."},
      {{coin(3 * kOrba)}, 0.000001,
       "❌ Caution trop faible : plus de 0.000001 ORBA (1000 flames) est requis pour payer les frais de retrait."},
      {{coin(3 * kOrba)}, 100, "❌ Fonds insuffisants pour Staker sur le L1."},
      // A bond already locked (for any L2) shares the next one's key image.
      {{coin(3 * kOrba), bond("alpha", "5000")},
       1,
       "❌ Une caution de ce portefeuille est déjà verrouillée (L2 'alpha') : retirez-la avant d'en verrouiller une "
       "autre."},
      {{coin(3 * kOrba), bond("alpha", "5000"), orbanite::testing::transfer({}, {bond_key_image()})},
       1,
       "❌ Ce portefeuille a déjà retiré une caution : une nouvelle caution ne pourrait jamais être retirée. Utilisez "
       "un autre portefeuille."},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    next_case(i);
    // The table is const, so its transactions are copied into a vector that can be moved into the
    // chain.
    std::vector<Transaction> chain;
    for (const auto& transaction : c.chain) chain.push_back(transaction);
    serve_transactions(std::move(chain));
    const Outcome outcome = stake(c.amount);
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_EQ(outcome.text, c.text);
    EXPECT_FALSE(outcome.next_wots_index.has_value());
    EXPECT_EQ(data_dir_.wallet_file(wallet_name + ".wots"), "");  // no key burned
  }
  EXPECT_TRUE(posted_transactions().empty());
}

TEST_F(L2OperationsTest, TheSmallestBondThatCanComeBackIsAccepted) {
  serve_transactions({coin(3 * kOrba)});
  // 0.000001001 ORBA is 1001 flames, one above the refused amount. The conversion has to round to
  // the nearest flame: a product falling just short of 1001 and cut down would give 1000 and be
  // refused.
  const Outcome outcome = stake(0.000001001);
  ASSERT_TRUE(outcome.succeeded) << outcome.text;
  EXPECT_EQ(posted_transactions().at(0).outputs.at(0).aes_vault, "1001");
}

TEST_F(L2OperationsTest, AWithdrawalTakesTheBondOfTheNamedL2AndPaysTheFeeFromIt) {
  // Four entries that look alike. Asked for "beta", the withdrawal passes over both alpha entries
  // and the beta bond whose amount does not parse, and takes the fourth: 7000 - 1000 = 6000 flames
  // come back.
  serve_transactions({bond("alpha", "5000", /*as_stake=*/false),  // the marker outside a stake: passed over
                      bond("alpha", "+9000000000"), bond("beta", "oops"), bond("beta", "7000")});
  const Outcome outcome = unstake("beta");
  ASSERT_TRUE(outcome.succeeded) << outcome.text;
  EXPECT_EQ(outcome.text, "🔓 Caution récupérée avec succès ! La L2 'beta' a été désactivée.");
  EXPECT_EQ(outcome.next_wots_index, 1u);
  const auto transactions = posted_transactions();
  ASSERT_EQ(transactions.size(), 1u);
  const Transaction& sent = transactions[0];
  EXPECT_EQ(sent.tx_type, TransactionType(L2Unstake{"beta"}));
  EXPECT_EQ(sent.fee, 1000u);
  // One output of the bond less the fee, never split.
  ASSERT_EQ(sent.outputs.size(), 1u);
  EXPECT_EQ(opened_amounts(sent), (std::vector<std::uint64_t>{6000}));
  ASSERT_EQ(sent.inputs.size(), 1u);
  EXPECT_EQ(sent.inputs[0].mpc_ring.key_image, bond_key_image());
  EXPECT_EQ(sent.inputs[0].source_height, served[3].height);  // the entry of beta's readable bond
  // The input repeats the commitment of the bond it spends, here the recognisable vector set by
  // the fixture.
  EXPECT_EQ(sent.inputs[0].commitment.t_vector, bond_commitment());
  expect_signed_by(sent, 0);
  // The key image is spent now: no bond of the wallet comes back again.
  EXPECT_TRUE(load_wallet_cache("Principal").known_spent_key_images.contains(bond_key_image()));
  EXPECT_EQ(unstake("alpha").text, "❌ Aucune caution trouvée pour la L2 'alpha'.");
}

TEST_F(L2OperationsTest, WithdrawalRefusals) {
  // The L2 name is compared with its case, so "Alpha" does not find "alpha". A bond whose amount
  // has a minus sign, an exponent or no digits is not counted, and the answer is the same as for
  // no bond. One of 1000 flames is found, but the fee would leave nothing.
  const struct {
    std::vector<Transaction> chain;
    const char* name;
    const char* text;
  } cases[] = {
      {{bond("alpha", "5000")}, "gamma", "❌ Aucune caution trouvée pour la L2 'gamma'."},
      {{bond("alpha", "5000")}, "Alpha", "❌ Aucune caution trouvée pour la L2 'Alpha'."},
      {{bond("alpha", "-5000"), bond("alpha", "5e3"), bond("alpha", "")}, "alpha",
       "❌ Aucune caution trouvée pour la L2 'alpha'."},
      {{bond("alpha", "1000")}, "alpha", "❌ Caution trop faible pour payer les frais de retrait."},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    next_case(i);
    std::vector<Transaction> chain;
    for (const auto& transaction : c.chain) chain.push_back(transaction);
    serve_transactions(std::move(chain));
    const Outcome outcome = unstake(c.name);
    EXPECT_FALSE(outcome.succeeded) << c.name;
    EXPECT_EQ(outcome.text, c.text);
    EXPECT_FALSE(outcome.next_wots_index.has_value());
  }
  EXPECT_TRUE(posted_transactions().empty());
}

TEST_F(L2OperationsTest, ABondOf1001FlamesGivesOneFlameBack) {
  // The smallest bond a stake accepts must also be one that can be withdrawn: 1001 - 1000 = 1
  // flame.
  serve_transactions({bond("alpha", "1001")});
  const Outcome outcome = unstake("alpha");
  ASSERT_TRUE(outcome.succeeded) << outcome.text;
  EXPECT_EQ(opened_amounts(posted_transactions().at(0)), (std::vector<std::uint64_t>{1}));
}

TEST_F(L2OperationsTest, ARejectedWithdrawalLeavesTheBondUnspent) {
  serve_transactions({bond("alpha", "5000")});
  // After a refusal the two records part: the one-time key counts as used, while the bond's key
  // image must not be marked spent, or the wallet would treat a bond still on the chain as gone.
  send_answer = FakeAnswer{400, "non"};
  const Outcome outcome = unstake("alpha");
  EXPECT_EQ(outcome.text, "❌ Rejeté par le Nœud : non");
  EXPECT_EQ(outcome.next_wots_index, 1u);
  EXPECT_FALSE(load_wallet_cache("Principal").known_spent_key_images.contains(bond_key_image()));
}

TEST_F(L2OperationsTest, TheL2StatusComesBackIndented) {
  // The keys are served with "z" first and come back sorted. The string holds a quote, a brace and
  // a bracket, which an indenter that ignored string boundaries would break up; empty containers
  // stay on one line.
  remote.on_node("GET", "/l2/status/mon_rollup", FakeAnswer{200, R"({"z":1,"a":[1,"x,{\":["],"e":{},"n":[]})"});
  remote.on_node("GET", "/l2/status/vide", FakeAnswer{200, "{}"});
  // A 200 whose body is not JSON has to end as a failure, not as a status.
  remote.on_node("GET", "/l2/status/cass%C3%A9", FakeAnswer{200, "not json"});
  remote.on_node("GET", "/l2/status/a%2Fb%3Fc%20d", FakeAnswer{500, "panne"});
  // No route is registered for "..", since that name is refused on its form. An empty text in a
  // failing row means that any message will do, as long as there is one.
  const struct {
    const char* name;
    bool received;
    std::string text;
  } cases[] = {
      {"mon_rollup", true, "{\n  \"a\": [\n    1,\n    \"x,{\\\":[\"\n  ],\n  \"e\": {},\n  \"n\": [],\n  \"z\": 1\n}"},
      {"vide", true, "{}"},
      {"cassé", false, ""},
      {"a/b?c d", false, "❌ Rejeté par le Nœud : panne"},  // still one segment
      {"..", false, "❌ Nom de L2 invalide."},
  };
  for (const auto& c : cases) {
    const UiMessage message = l2_status_task(c.name);
    if (c.received) {
      const auto* status = message.get_if<UiMessage::L2StatusReceived>();
      ASSERT_NE(status, nullptr) << c.name;
      EXPECT_EQ(status->text, c.text);
    } else {
      const auto* failure = message.get_if<UiMessage::Failure>();
      ASSERT_NE(failure, nullptr) << c.name;
      EXPECT_FALSE(failure->text.empty());
      if (!c.text.empty()) {
        EXPECT_EQ(failure->text, c.text) << c.name;
      }
    }
  }
}

}  // namespace
}  // namespace orbanite::ops
