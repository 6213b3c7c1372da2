// The figures of the dashboard, the history's filter and the send screen's
// estimate, as the screens draw them.
#include "app/state/funds_view.h"

#include <gtest/gtest.h>

#include "recording_launcher.h"

namespace orbanite::app {
namespace {

using testing::sample_keys;

// Only the keys are set here, so balances, prices, supply and jackpot keep their defaults. The
// prices read as unknown, yet the dollar figures and the total are still "$ 0.00", because holding
// nothing is worth nothing at any price.
TEST(DashboardView, BeforeAnyRefreshEveryFigureIsZero) {
  WalletApp app;
  app.session.wallet_keys = sample_keys();
  const DashboardView view = dashboard_view(app);
  EXPECT_EQ(view.total, "$ 0.00 USD");
  EXPECT_EQ(view.supply, "🌍 Supply : 0.000000000 ORBA");
  EXPECT_EQ(view.jackpot, "🎰 Jackpot : 0.000000000 ORBA");
  // Cards 0 to 2 are in ORBA with nine decimals; card 3 is in BTC with eight, so it is checked
  // apart.
  for (int i : {0, 1, 2}) {
    EXPECT_EQ(view.cards[i].balance, "0.000000000 ORBA") << i;
    EXPECT_EQ(view.cards[i].price, "Prix : inconnu") << i;
  }
  EXPECT_EQ(view.cards[3].balance, "0.00000000 BTC");
  EXPECT_EQ(view.cards[3].price, "Prix : inconnu");
  for (const BalanceCard& card : view.cards) EXPECT_EQ(card.dollars, "≈ $ 0.00 USD");
}

// No price read yet: a balance held at an unknown price has an unknown
// worth, and so has the total it is part of; an empty balance is worth 0.
TEST(DashboardView, AnUnknownPriceShowsAsUnknownNeverAsAFigure) {
  WalletApp app;
  app.session.wallet_keys = sample_keys();
  app.session.l1_balance = 10;
  app.session.btc_balance = 0.5;
  // A price of 0 stands for "not read yet". The L2 balance is never set, so its card stays at $
  // 0.00 in each row, even where the coin price is unknown.
  const struct {
    double coin, btc;
    std::string total, l1_price, l1_dollars, l2_dollars, btc_price, btc_dollars;
  } cases[] = {
      {0, 0, "$ inconnu", "Prix : inconnu", "≈ $ inconnu", "≈ $ 0.00 USD", "Prix : inconnu", "≈ $ inconnu"},
      {2, 0, "$ inconnu", "Prix : $ 2.0000", "≈ $ 20.00 USD", "≈ $ 0.00 USD", "Prix : inconnu", "≈ $ inconnu"},
      {0, 30000, "$ inconnu", "Prix : inconnu", "≈ $ inconnu", "≈ $ 0.00 USD", "Prix : $ 30000.00",
       "≈ $ 15000.00 USD"},
      {2, 30000, "$ 15020.00 USD", "Prix : $ 2.0000", "≈ $ 20.00 USD", "≈ $ 0.00 USD", "Prix : $ 30000.00",
       "≈ $ 15000.00 USD"},
  };
  // One app serves all rows: both prices are overwritten on each pass and the view is built again
  // from them. Knowing one of the two prices is not enough for a total; only the last row has
  // both, giving 10 × 2 + 0.5 × 30000 = 15020.
  for (const auto& c : cases) {
    app.coin_price_usd = c.coin;
    app.btc_price_usd = c.btc;
    const DashboardView view = dashboard_view(app);
    EXPECT_EQ(view.total, c.total) << c.coin << " " << c.btc;
    EXPECT_EQ(view.cards[0].price, c.l1_price) << c.coin << " " << c.btc;
    EXPECT_EQ(view.cards[0].dollars, c.l1_dollars) << c.coin << " " << c.btc;
    EXPECT_EQ(view.cards[1].dollars, c.l2_dollars) << c.coin << " " << c.btc;
    EXPECT_EQ(view.cards[3].price, c.btc_price) << c.coin << " " << c.btc;
    EXPECT_EQ(view.cards[3].dollars, c.btc_dollars) << c.coin << " " << c.btc;
  }
}

TEST(DashboardView, FundedWallet) {
  WalletApp app;
  app.session.wallet_keys = sample_keys("cle-kyber-de-plus-de-seize");
  app.session.l1_balance = 10;
  app.session.l2_balance = 2.5;
  app.session.ons_balance = 5;
  app.session.btc_balance = 0.5;
  app.coin_price_usd = 2;
  app.btc_price_usd = 30000;
  // Supply and jackpot are whole numbers of the ninth decimal: 1'500'000'000 shows as 1.500000000.
  app.supply = 1'500'000'000;
  app.jackpot = 18'446'744'073'709'551'615ull;  // exact, where a float would lose the last flames
  const DashboardView view = dashboard_view(app);
  // 10 × 2 + 2.5 × 2 + 0.5 × 30000 = 15025. Counting the 5 ONS at the coin price would give 15035,
  // although their card does show $ 10.00.
  EXPECT_EQ(view.total, "$ 15025.00 USD");  // ONS is not part of the total
  EXPECT_EQ(view.supply, "🌍 Supply : 1.500000000 ORBA");
  EXPECT_EQ(view.jackpot, "🎰 Jackpot : 18446744073.709551615 ORBA");
  EXPECT_EQ(view.cards[0].title, "⚡ ORBANITE L1 (Testnet)");
  EXPECT_EQ(view.cards[0].balance, "10.000000000 ORBA");
  EXPECT_EQ(view.cards[0].dollars, "≈ $ 20.00 USD");
  EXPECT_EQ(view.cards[1].balance, "2.500000000 ORBA");
  EXPECT_EQ(view.cards[2].title, "🏷 REGISTRE ONS L2 (Testnet)");
  EXPECT_EQ(view.cards[2].dollars, "≈ $ 10.00 USD");
  EXPECT_EQ(view.cards[3].title, "₿ BITCOIN (Testnet)");
  EXPECT_EQ(view.cards[3].price, "Prix : $ 30000.00");
  EXPECT_EQ(view.cards[3].balance, "0.50000000 BTC");
  EXPECT_EQ(view.cards[3].dollars, "≈ $ 15000.00 USD");
  // Address rows: the bare key on both ORBA cards, none on ONS.
  EXPECT_TRUE(view.cards[0].has_address_row);
  // The card carries the whole 26-character key, not the form that shortened_address cuts to 16,
  // and keeps the scheme in a field of its own.
  EXPECT_EQ(view.cards[0].address, "cle-kyber-de-plus-de-seize");
  EXPECT_EQ(view.cards[0].scheme, "orba://");
  EXPECT_EQ(view.cards[1].address, "cle-kyber-de-plus-de-seize");
  EXPECT_FALSE(view.cards[2].has_address_row);
  EXPECT_EQ(view.cards[3].address, "tb1qexemple");
  EXPECT_EQ(view.cards[3].scheme, "bitcoin:");
}

// The address rows depend on the wallet's keys, not on the balances: without keys, the L1 card
// still shows its 1 ORBA but has no address row.
TEST(DashboardView, NoAddressRowsWithoutAnOpenWallet) {
  WalletApp app;
  app.session.l1_balance = 1;
  const DashboardView view = dashboard_view(app);
  for (const BalanceCard& card : view.cards) EXPECT_FALSE(card.has_address_row);
  EXPECT_EQ(view.cards[0].balance, "1.000000000 ORBA");
}

// The limit is on the characters kept, not on the result's length: 17 characters become 16 plus
// "...", which is longer than the input.
TEST(DashboardView, ShortenedAddresses) {
  EXPECT_EQ(shortened_address(""), "");
  EXPECT_EQ(shortened_address("0123456789abcdef"), "0123456789abcdef");  // 16: whole
  EXPECT_EQ(shortened_address("0123456789abcdefg"), "0123456789abcdef...");
  EXPECT_EQ(shortened_address("tb1qw508d6qejxtdg4y5r3zarvary0c5xw7kxpjzsx"), "tb1qw508d6qejxtd...");
}

// Builds an entry from the fields these tests vary. The asset is fixed to ORBA, the unit the
// expected amounts end with.
HistoryEntry entry(std::string network, std::string label, double amount) {
  HistoryEntry e;
  e.network = std::move(network);
  e.label = std::move(label);
  e.total_amount = amount;
  e.asset = "ORBA";
  return e;
}

TEST(HistoryView, TheFilterKeepsTheOrderAndCopiesNothing) {
  // "l1", "L1 " and the empty network are near misses: the match is exact, with no case folding or
  // trimming.
  const std::vector<HistoryEntry> history = {
      entry("L2", "a", 1), entry("L1", "b", 2), entry("l1", "c", 3), entry("L1 ", "d", 4),
      entry("L1", "e", 5), entry("", "f", 6),   entry("L2", "g", 7),
  };
  std::vector<const HistoryEntry*> selected;
  entries_on_network(history, "L1", selected);
  ASSERT_EQ(selected.size(), 2u);
  // Comparing addresses rather than contents proves that the selection points into the history, so
  // it is usable only while that vector lives and its elements stay in place.
  EXPECT_EQ(selected[0], &history[1]);
  EXPECT_EQ(selected[1], &history[4]);
  entries_on_network(history, "L2", selected);  // the previous selection is replaced
  ASSERT_EQ(selected.size(), 2u);
  EXPECT_EQ(selected[0], &history[0]);
  EXPECT_EQ(selected[1], &history[6]);
  entries_on_network({}, "L1", selected);
  EXPECT_TRUE(selected.empty());
}

TEST(HistoryView, AmountsAndStates) {
  EXPECT_EQ(history_amount(entry("L1", "", 0.5)), "0.500000000 ORBA");
  // This amount has 14 significant digits, which a double still carries faithfully to the ninth
  // decimal.
  EXPECT_EQ(history_amount(entry("L1", "", 12345.123456789)), "12345.123456789 ORBA");
  // Availability is read from the label's text, so rewording that label changes the result.
  EXPECT_TRUE(history_available(entry("L1", "Transfert (Disponible)", 0)));
  EXPECT_FALSE(history_available(entry("L1", "Transfert (Dépensé)", 0)));
  EXPECT_TRUE(history_available(entry("L1", "Disponible", 0)));  // anywhere in the text
}

TEST(SendView, TheEstimate) {
  struct Case {
    SendAsset asset;
    const char* amount;
    double coin_price, btc_price;
    // Empty means that no estimate is shown at all, which differs from an estimate of $ 0.00.
    std::optional<std::string> shown;
  };
  // 1.5 × 2 = 3.00 and 0.01 × 50000 = 500.00. Where the chosen asset's price is 0, the other
  // asset's price is set, to show that it is not used instead. "1,5" gives nothing rather than
  // being read as 1.
  const Case cases[] = {
      {SendAsset::kOrba, "1.5", 2, 0, "≈ $ 3.00 USD"},
      {SendAsset::kOrba, "1.5", 0, 50000, std::nullopt},  // price not known yet
      {SendAsset::kOrba, "1,5", 2, 0, std::nullopt},
      {SendAsset::kOrba, "", 2, 0, std::nullopt},
      {SendAsset::kOrba, "-2", 2, 0, std::nullopt},
      {SendAsset::kBtc, "0.01", 2, 50000, "≈ $ 500.00 USD"},  // the BTC price for BTC
      {SendAsset::kBtc, "0.01", 2, 0, std::nullopt},
  };
  // A fresh app for each case keeps one row's asset, amount and prices from reaching the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    WalletApp app;
    app.session.send_asset = c.asset;
    app.session.send_amount = c.amount;
    app.coin_price_usd = c.coin_price;
    app.btc_price_usd = c.btc_price;
    EXPECT_EQ(send_estimate(app), c.shown);
  }
  EXPECT_EQ(send_amount_label(SendAsset::kOrba), "Montant (ORBA) :");
  EXPECT_EQ(send_amount_label(SendAsset::kBtc), "Montant (BTC) :");
}

}  // namespace
}  // namespace orbanite::app
