// The lottery ticket against the loopback node: the price from the coin
// price, the draw height, the payment in clear, the change, the signature
// and the refusals.
#include "operations/lottery/lottery.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "operations/pipeline/output_memo.h"
#include "operations/pipeline/spend_recipes.h"
#include "primitives/signing/signing.h"
#include "spend_fixture.h"
#include "tests/support/wots_verifier.h"

namespace orbanite::ops {
namespace {

using testing::FakeAnswer;
using testing::kOrba;
using testing::RecordedRequest;

// The price is ten US cents divided by the coin price, counted in flames at 1'000'000'000 to the
// ORBA. At 0.05 USD that is 2 ORBA, so 2'000'000'000 flames. The 1e-7 case is refused although its
// quotient, 1e15 flames, would fit in 64 bits, so a price can be too small to count as known and
// not only zero or negative. At 1e12 USD the quotient is 0.0001 flame, which drops to 0 and gives
// no ticket.
TEST(LotteryPrice, TenCentsOfOrbaOnlyFromAKnownPrice) {
  const struct {
    double coin_price_usd;
    std::optional<std::uint64_t> flames;
  } cases[] = {
      {0.05, 2'000'000'000},
      {0.1, 1'000'000'000},
      {0.03, 3'333'333'333},  // the fraction dropped
      {2.0, 50'000'000},
      // No price known: no ticket, rather than the 10 ORBA a guess would charge.
      {0.0, std::nullopt},
      {1e-7, std::nullopt},
      {-1.0, std::nullopt},
      {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
      {std::numeric_limits<double>::infinity(), std::nullopt},
      {1e12, std::nullopt},  // a ticket of 0 flames
  };
  for (const auto& c : cases) {
    const std::optional<Amount> price = ticket_price(c.coin_price_usd);
    // Presence is compared first and stops the test on a mismatch, so the dereference of the
    // expected value below happens only when both sides hold one.
    ASSERT_EQ(price.has_value(), c.flames.has_value()) << c.coin_price_usd;
    if (price) {
      EXPECT_EQ(price->units(), *c.flames) << c.coin_price_usd;
    }
  }
}

// The height is rounded down to ten and ten is added, so a height that is itself a multiple moves
// on to the following draw: 1240 gives 1250, never 1240. At the largest 64-bit height the next
// multiple would end in ...620 while the type stops at ...615, so the answer is empty rather than
// a wrapped, low height.
TEST(LotteryDraw, TheNextMultipleOfTenAboveTheHeight) {
  EXPECT_EQ(next_draw_height(1234), 1240u);
  EXPECT_EQ(next_draw_height(1240), 1250u);
  EXPECT_EQ(next_draw_height(1239), 1240u);
  EXPECT_EQ(next_draw_height(0), 10u);
  EXPECT_EQ(next_draw_height(std::numeric_limits<std::uint64_t>::max()), std::nullopt);
}

class LotteryTest : public testing::SpendTest {
 protected:
  // The price is handed over in flames and skips ticket_price(), which lets the tests below try
  // amounts no coin price would yield, such as 0 or the 64-bit maximum.
  Outcome buy(std::uint64_t price) { return buy_ticket_task(TicketRequest{Amount::from_units(price), wallet()}); }
};

TEST_F(LotteryTest, ATicketPaysTheReserveInClearAndPlaysInTheNextDraw) {
  serve({{mine(3 * kOrba)}}, "1234");
  const Outcome outcome = buy(150'000'000);
  ASSERT_TRUE(outcome.succeeded) << outcome.text;
  EXPECT_EQ(outcome.text, "✅ Ticket de loto acheté ! (Nouvel index : 1)");
  // Key 0 signs this ticket, so the next free index is 1, both in the outcome and in the index
  // file. The key itself is checked further down against a fresh derivation at index 0.
  EXPECT_EQ(outcome.next_wots_index, 1u);
  EXPECT_EQ(data_dir_.wallet_file("Principal.wots"), "1");

  const auto transactions = posted_transactions();
  ASSERT_EQ(transactions.size(), 1u);
  const Transaction& ticket = transactions[0];
  const auto* lottery = std::get_if<HTLCLottery>(&ticket.tx_type.kind());
  ASSERT_NE(lottery, nullptr);
  EXPECT_EQ(lottery->target_block, 1240u);
  EXPECT_EQ(lottery->player_pubkey, keys.orba_address);
  EXPECT_EQ(ticket.fee, 1000u);

  ASSERT_EQ(ticket.outputs.size(), 2u);
  const TransactionOutput& payment = ticket.outputs[0];
  EXPECT_EQ(payment.stealth_address, "LOTTERY_RESERVE");
  // The reserve is paid in clear: the vault field holds the price as plain decimal text instead of
  // a sealed payload. The capsule is still filled, with 64 lowercase hex characters, and the
  // commitment keeps its full 1024 entries.
  EXPECT_EQ(payment.aes_vault, "150000000");
  EXPECT_EQ(payment.kyber_capsule.size(), 64u);
  EXPECT_EQ(payment.kyber_capsule.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(payment.lattice_commitment.t_vector.size(), 1024u);
  // The change comes back sealed to the wallet, less the price and the fee.
  const TransactionOutput& change = ticket.outputs[1];
  EXPECT_TRUE(change.stealth_address.starts_with("pq_orba_"));
  const auto payload = opened(change, keys);
  ASSERT_TRUE(payload.has_value());
  const auto memo = read_output_memo(*payload);
  ASSERT_TRUE(memo.has_value());
  // 3'000'000'000 - 150'000'000 - 1000 leaves 2'849'999'000 flames. The amount is read from the
  // opened payload because the change output is sealed.
  EXPECT_EQ(memo->amount.units(), 3 * kOrba - 150'000'000 - 1000);

  const SecretBytes seed = std::move(*hex_decode_secret(keys.master_seed_hex));
  // The one-time keys derive from the first 32 bytes of the master seed. Tying the public key to
  // index 0 first matters: the signature check below uses the key in the ticket, so alone it would
  // accept a ticket signed by some other key.
  EXPECT_EQ(ticket.public_key, wots_keygen_from_seed(seed.view().first(32), 0).public_key);
  ASSERT_TRUE(ticket.wots_signature.has_value());
  EXPECT_TRUE(
      orbanite::testing::wots_signature_verifies(ticket.wots_signature->chains, ticket.public_key, transaction_signing_hash(ticket)));
  ASSERT_EQ(ticket.inputs.size(), 1u);
  EXPECT_EQ(ticket.inputs[0].mpc_ring.ring_decoys.size(), 64u);
}

TEST_F(LotteryTest, TheDrawIsReadFromTheNodeWhenTheTicketIsBuilt) {
  const struct {
    const char* blocks;  // the /info member, or none
    // A missing height and one that is not a number both count as height 0, hence draw 10. This
    // differs from an /info answer that is not JSON at all, which refuses the ticket.
    std::uint64_t draw;
  } cases[] = {{"1240", 1250}, {"1239", 1240}, {"", 10}, {"\"haut\"", 10}};
  for (const auto& c : cases) {
    // Posted transactions pile up from one case to the next, and the size check below expects
    // exactly one.
    posted.clear();
    serve({{mine(1 * kOrba)}}, c.blocks);
    const Outcome outcome = buy(1000);
    ASSERT_TRUE(outcome.succeeded) << c.blocks << ": " << outcome.text;
    const auto transactions = posted_transactions();
    ASSERT_EQ(transactions.size(), 1u);
    const auto* lottery = std::get_if<HTLCLottery>(&transactions[0].tx_type.kind());
    ASSERT_NE(lottery, nullptr);
    EXPECT_EQ(lottery->target_block, c.draw) << c.blocks;
  }
}

TEST_F(LotteryTest, CoinsThatSumToPriceAndFeeLeaveNoChange) {
  // The target is 150'000'000 + 1000 = 150'001'000 flames, which takes both coins and leaves 0. A
  // change of zero must produce no second output.
  serve({{mine(150'000'000), mine(1000)}});
  const Outcome outcome = buy(150'000'000);
  ASSERT_TRUE(outcome.succeeded) << outcome.text;
  const auto transactions = posted_transactions();
  ASSERT_EQ(transactions.size(), 1u);
  EXPECT_EQ(transactions[0].outputs.size(), 1u);
  EXPECT_EQ(transactions[0].inputs.size(), 2u);
}

TEST_F(LotteryTest, OnlyL1CoinsPayAndTheBareAddressCounts) {
  // L2 coins are never selected, whatever their sum.
  serve({{mine(5 * kOrba, "L2_ORBA_")}});
  const Outcome short_of_coins = buy(150'000'000);
  EXPECT_FALSE(short_of_coins.succeeded);
  // The amount asked for includes the fee: 150'001'000 flames, written with nine decimals.
  EXPECT_EQ(short_of_coins.text, "❌ Fonds insuffisants. Besoin : 0.150001000 ORBA");
  EXPECT_FALSE(short_of_coins.next_wots_index.has_value());
  EXPECT_TRUE(posted_transactions().empty());

  // A clear amount to the bare address is the wallet's.
  serve({{mine(5 * kOrba, "L2_ORBA_"), orbanite::testing::clear_output(keys.orba_address, "HTLC_CLAIM", "2000000000")}});
  const Outcome paid = buy(150'000'000);
  ASSERT_TRUE(paid.succeeded) << paid.text;
  ASSERT_EQ(posted_transactions().size(), 1u);
  EXPECT_EQ(posted_transactions()[0].inputs.size(), 1u);
}

TEST_F(LotteryTest, RefusalsBeforeAKeyIsBurned) {
  serve({{mine(3 * kOrba)}});
  // No price: nothing is synced, nothing sent.
  const Outcome free_ticket = buy(0);
  EXPECT_FALSE(free_ticket.succeeded);
  EXPECT_EQ(free_ticket.text, "❌ Montant nul : indiquez un montant supérieur à 0 ORBA.");
  // A price whose fee would wrap the target.
  const Outcome wrapping = buy(std::numeric_limits<std::uint64_t>::max());
  EXPECT_FALSE(wrapping.succeeded);
  EXPECT_EQ(wrapping.text, "❌ Montant trop grand : le montant et les frais dépassent la limite d'un montant.");

  // /info unreadable when the draw is read (its second call: the sync, which
  // also gives the chain height, comes first).
  int calls = 0;
  remote.on_node("GET", "/info", [&calls](const RecordedRequest&) {
    return ++calls <= 1 ? FakeAnswer{200, R"({"blocks":100,"l2_blocks":999999})"} : FakeAnswer{200, "pas du json"};
  });
  const Outcome unreadable = buy(1000);
  EXPECT_EQ(unreadable.text, "Erreur INFO");
  EXPECT_FALSE(unreadable.next_wots_index.has_value());
  EXPECT_TRUE(posted_transactions().empty());
  // The draw is read before a key is taken, so a failure at this point leaves no index in the file
  // and key 0 is still unused.
  EXPECT_EQ(data_dir_.wallet_file("Principal.wots"), "");
}

TEST_F(LotteryTest, ARefusedPostStillMovesTheIndexPastTheKey) {
  serve({{mine(3 * kOrba)}});
  send_answer = FakeAnswer{400, "ticket refusé"};
  const Outcome refused = buy(1000);
  EXPECT_FALSE(refused.succeeded);
  EXPECT_EQ(refused.text, "❌ Rejeté par le Nœud : ticket refusé");
  // The key had signed before the node answered. Handing index 0 out again would let a one-time
  // key sign a second digest, so the index advances even though the purchase failed.
  EXPECT_EQ(refused.next_wots_index, 1u);
}

}  // namespace
}  // namespace orbanite::ops
