// The ORBA transfer end to end against the loopback node: the chain view,
// the selection, the burned one-time key, the post through the relay and the
// bookkeeping.
#include "operations/transfer/transfer.h"

#include "operations/dex/lock_orba_htlc.h"

#include <gtest/gtest.h>

#include <future>
#include <set>
#include <string>
#include <vector>

#include "operations/pipeline/output_memo.h"
#include "operations/pipeline/spend_recipes.h"
#include "primitives/signing/signing.h"
#include "primitives/common/encoding.h"
#include "primitives/ring/ring.h"
#include "tests/operations/spend_fixture.h"
#include "tests/support/fake_remote.h"
#include "tests/support/output_sealer.h"
#include "tests/support/temp_data_dir.h"
#include "tests/support/wots_verifier.h"
#include "wallet/chain/output_open.h"
#include "wallet/files/wallet_cache_file.h"

namespace orbanite::ops {
namespace {

using testing::FakeAnswer;
using testing::kOrba;

class TransferTest : public testing::SpendTest {
 protected:
  // The amount as the send screen reads the typed text.
  Outcome send(std::string amount, std::string recipient = {}) {
    if (recipient.empty()) recipient = "pq_orba_" + friend_keys.orba_address;
    auto flames = parse_amount(amount, CoinUnit::kFlames);
    EXPECT_TRUE(flames.ok()) << amount;
    return transfer_task(TransferRequest{std::move(recipient), flames ? *flames : Amount(), false, false, wallet()});
  }

  // What the outputs sealed to `owner` are worth.
  static std::uint64_t opened_value(const Transaction& transaction, const WalletKeys& owner) {
    std::uint64_t total = 0;
    for (const auto& output : transaction.outputs) {
      auto payload = opened(output, owner);
      if (!payload) continue;
      auto memo = read_output_memo(*payload);
      EXPECT_TRUE(memo.has_value()) << *payload;
      if (memo) total += memo->amount.units();
    }
    return total;
  }
};

TEST_F(TransferTest, ATransferIsBuiltSignedPostedAndAccountedFor) {
  const TransactionOutput first = mine(3 * kOrba);
  const TransactionOutput second = mine(2 * kOrba);
  serve({{first}, {second}});
  const Outcome outcome = send("4");
  ASSERT_TRUE(outcome.succeeded) << outcome.text;
  EXPECT_EQ(outcome.text, "✅ Transfert ORBA envoyé ! Nouvel index WOTS : 1");
  EXPECT_EQ(outcome.next_wots_index, 1u);
  EXPECT_EQ(data_dir_.wallet_file("Principal.wots"), "1");

  const auto transactions = posted_transactions();
  ASSERT_EQ(transactions.size(), 1u);
  const Transaction& sent = transactions[0];
  // The recipient opens exactly the amount; the change comes back to the
  // wallet less the fee.
  EXPECT_EQ(opened_value(sent, friend_keys), 4 * kOrba);
  EXPECT_EQ(opened_value(sent, keys), kOrba - 1000);
  EXPECT_EQ(sent.fee, 1000u);
  // Signed by the key of index 0, which now counts as used.
  const SecretBytes seed = std::move(*hex_decode_secret(keys.master_seed_hex));
  EXPECT_EQ(sent.public_key, wots_keygen_from_seed(seed.view().first(32), 0).public_key);
  ASSERT_TRUE(sent.wots_signature.has_value());
  EXPECT_TRUE(orbanite::testing::wots_signature_verifies(sent.wots_signature->chains, sent.public_key, transaction_signing_hash(sent)));
  // Both coins spent, with the key images the scans will recognise.
  const SecretBytes secret = std::move(*hex_decode_secret(keys.kyber_secret_hex));
  const std::set<std::string> images = {output_key_image(first.kyber_capsule, secret),
                                        output_key_image(second.kyber_capsule, secret)};
  std::set<std::string> spent;
  for (const auto& input : sent.inputs) spent.insert(input.mpc_ring.key_image);
  EXPECT_EQ(spent, images);
  const WalletCache cache = load_wallet_cache("Principal");
  for (const auto& image : images) EXPECT_TRUE(cache.known_spent_key_images.contains(image));
  EXPECT_TRUE(cache.known_used_wots_pubkeys.contains(sent.public_key));
}

TEST_F(TransferTest, ARefusalWithoutABodySaysItsStatus) {
  serve({{mine(3 * kOrba)}});
  send_answer = FakeAnswer{404, ""};
  const Outcome refused = send("1");
  ASSERT_FALSE(refused.succeeded);
  EXPECT_EQ(refused.text, "❌ Rejeté par le Nœud : HTTP 404");
}

TEST_F(TransferTest, ARefusedPostKeepsTheKeyBurnedAndTheCoinsUnspent) {
  const TransactionOutput coin = mine(3 * kOrba);
  serve({{coin}});
  send_answer = FakeAnswer{400, "double dépense"};
  const Outcome refused = send("1");
  ASSERT_FALSE(refused.succeeded);
  EXPECT_EQ(refused.text, "❌ Rejeté par le Nœud : double dépense");
  // The key may have reached the node: it is never handed out again.
  EXPECT_EQ(refused.next_wots_index, 1u);
  EXPECT_EQ(data_dir_.wallet_file("Principal.wots"), "1");
  const SecretBytes secret = std::move(*hex_decode_secret(keys.kyber_secret_hex));
  EXPECT_FALSE(load_wallet_cache("Principal").known_spent_key_images.contains(
      output_key_image(coin.kyber_capsule, secret)));

  // The next try signs with a fresh key, and spends the same coin.
  send_answer = FakeAnswer{200, "{}"};
  const Outcome accepted = send("1");
  ASSERT_TRUE(accepted.succeeded) << accepted.text;
  const auto transactions = posted_transactions();
  ASSERT_EQ(transactions.size(), 2u);
  EXPECT_NE(transactions[0].public_key, transactions[1].public_key);
  EXPECT_EQ(accepted.next_wots_index, 2u);
}

TEST_F(TransferTest, TwoTransfersStartedTogetherNeverShareACoinOrAKey) {
  serve({{mine(3 * kOrba)}, {mine(3 * kOrba)}});
  auto first = std::async(std::launch::async, [this] { return send("2"); });
  auto second = std::async(std::launch::async, [this] { return send("2"); });
  const Outcome a = first.get();
  const Outcome b = second.get();
  ASSERT_TRUE(a.succeeded) << a.text;
  ASSERT_TRUE(b.succeeded) << b.text;
  EXPECT_NE(a.next_wots_index, b.next_wots_index);
  const auto transactions = posted_transactions();
  ASSERT_EQ(transactions.size(), 2u);
  EXPECT_NE(transactions[0].public_key, transactions[1].public_key);
  std::set<std::string> images;
  for (const auto& transaction : transactions)
    for (const auto& input : transaction.inputs) EXPECT_TRUE(images.insert(input.mpc_ring.key_image).second);
}

TEST_F(TransferTest, RefusalsBeforeAnythingIsSent) {
  serve({{mine(3 * kOrba)}});
  const struct {
    const char* amount;
    const char* text;  // empty: any refusal
  } cases[] = {
      {"0", "❌ Montant nul : indiquez un montant supérieur à 0 ORBA."},
      {"0.0000000001", "❌ Montant nul : indiquez un montant supérieur à 0 ORBA."},  // nearest flame: 0
      {"50000.000000001",
       "❌ Transaction trop volumineuse ! Limite de sécurité : 50000 ORBA par envoi. Veuillez faire plusieurs "
       "virements."},
      {"18446744073.709551615", ""},  // the fee would wrap the target
      {"100", "❌ Fonds insuffisants ! Besoin de 100.000001 ORBA."},
  };
  for (const auto& c : cases) {
    const Outcome outcome = send(c.amount);
    EXPECT_FALSE(outcome.succeeded) << c.amount;
    if (*c.text) {
      EXPECT_EQ(outcome.text, c.text) << c.amount;
    }
    EXPECT_FALSE(outcome.next_wots_index.has_value()) << c.amount;
  }
  EXPECT_TRUE(posted_transactions().empty());
  EXPECT_EQ(data_dir_.wallet_file("Principal.wots"), "");  // no key burned
}

TEST_F(TransferTest, FiftyThousandOrbaPassTheCap) {
  serve({{mine(1 * kOrba)}});
  EXPECT_EQ(send("50000").text, "❌ Fonds insuffisants ! Besoin de 50000.000001 ORBA.");
}

TEST_F(TransferTest, ANameIsLookedUpFirst) {
  serve({{mine(3 * kOrba)}});
  const Outcome outcome = transfer_task(TransferRequest{"inconnu.orba", Amount::from_units(kOrba), false, false, wallet()});
  EXPECT_EQ(outcome.text, "Le domaine 'inconnu.orba' n'existe pas.");
  EXPECT_TRUE(posted_transactions().empty());
}

TEST_F(TransferTest, TheClaimOutputOfASwapCanBeSpent) {
  // A swap's claim pays the bare address in clear: the balance counts it,
  // so a transfer may spend it.
  serve({{orbanite::testing::clear_output(keys.orba_address, "HTLC_CLAIM", "3000000000")}});
  const Outcome outcome = send("1");
  EXPECT_TRUE(outcome.succeeded) << outcome.text;
}

// The seller's HTLC lock goes through the same transfer, to the flame: an
// amount no float of ORBA carries exactly still locks all of it.
TEST_F(TransferTest, TheSwapLockLocksTheExactAmountForTheBuyer) {
  serve({{mine(3000 * kOrba)}});
  const std::string hash(64, 'a');
  const Outcome outcome = lock_orba_htlc_task(
      LockOrbaHtlcRequest{friend_keys.orba_address, hash, 2'143'568'907'046ull, wallet()});
  ASSERT_TRUE(outcome.succeeded) << outcome.text;
  EXPECT_EQ(outcome.text, "✅ ORBA verrouillés (Index: 1) !");
  EXPECT_EQ(outcome.next_wots_index, 1u);
  const auto transactions = posted_transactions();
  ASSERT_EQ(transactions.size(), 1u);
  const auto* lock = std::get_if<HTLCLock>(&transactions[0].tx_type.kind());
  ASSERT_NE(lock, nullptr);
  EXPECT_EQ(lock->hash, hash);
  EXPECT_EQ(lock->timeout_block, 999'999u);
  EXPECT_EQ(opened_value(transactions[0], friend_keys), 2'143'568'907'046ull);
  for (const auto& output : transactions[0].outputs) {
    const bool to_buyer = output.stealth_address.starts_with("htlc_orba_");
    EXPECT_TRUE(to_buyer || output.stealth_address.starts_with("pq_orba_")) << output.stealth_address;
  }
}

TEST_F(TransferTest, TheSwapLockTakesTheHashOnlyInItsOneForm) {
  serve({{mine(3 * kOrba)}});
  for (const std::string& hash : {std::string(63, 'a'), std::string(64, 'A'), std::string(64, 'a') + "/x"}) {
    const Outcome outcome = lock_orba_htlc_task(LockOrbaHtlcRequest{friend_keys.orba_address, hash, kOrba, wallet()});
    EXPECT_FALSE(outcome.succeeded) << hash;
  }
  EXPECT_TRUE(posted_transactions().empty());
}

}  // namespace
}  // namespace orbanite::ops
