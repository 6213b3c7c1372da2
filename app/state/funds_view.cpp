/*
 * Turns the balances, prices and typed amount held in WalletApp into finished strings for drawing,
 * without changing the application. dashboard_view builds four cards in a fixed order, then fills
 * the address rows by index when the wallet's keys are open. A price counts as known only above 0,
 * and a held coin without one gives an "unknown" text instead of a worth of zero. Addresses and
 * history entries are handed out as views and pointers into the session, so a result must not
 * outlive the data it was made from.
 */
#include "app/state/funds_view.h"

#include "app/texts/frame_texts.h"
#include "app/texts/funds_texts.h"
#include "primitives/common/amount.h"

namespace orbanite::app {
namespace {

// The result owns its bytes, so callers may pass temporaries such as a freshly formatted number.
std::string joined(std::string_view before, std::string_view middle, std::string_view after) {
  std::string text;
  text.reserve(before.size() + middle.size() + after.size());
  text.append(before).append(middle).append(after);
  return text;
}

std::string dollars(double value) {
  return joined(texts::kEstimatePrefix, format_decimal_fixed(value, 2), texts::kUsdSuffix);
}

// The application holds 0 until a price is read, and never a negative one.
bool known(double price) { return price > 0; }

// A balance's worth: unknown when it holds something and its price is.
std::string worth(double balance, double price) {
  // An empty balance is worth 0.00 whatever the price: balance 0 at price 0 gives 0.00, while
  // balance 5 at price 0 gives the unknown text.
  if (balance != 0 && !known(price)) return std::string(texts::kEstimateUnknown);
  return dollars(known(price) ? balance * price : 0.0);
}

std::string price(double value, int decimals) {
  if (!known(value)) return std::string(texts::kPriceUnknown);
  return joined(texts::kPricePrefix, format_decimal_fixed(value, decimals), "");
}

// Flames to whole ORBA with nine decimals, exactly.
std::string flames_in_orba(std::uint64_t flames) {
  // The count stays an integer up to the formatting, because a double holds whole numbers exactly
  // only up to 2^53, about 9 million ORBA in flames.
  return format_amount_fixed(Amount::from_units(flames), CoinUnit::kFlames, 9);
}

BalanceCard orba_card(BalanceCardKind kind, std::string_view title, double balance, double coin_price) {
  return BalanceCard{kind,
                     title,
                     price(coin_price, 4),
                     joined("", format_decimal_fixed(balance, 9), texts::kOrbaSuffix),
                     worth(balance, coin_price),
                     {},
                     {},
                     false};
}

}  // namespace

DashboardView dashboard_view(const WalletApp& app) {
  const WalletSession& session = app.session;
  const double coin = app.coin_price_usd;
  const double btc = app.btc_price_usd;
  // One held coin without a price makes the whole total unknown, since a partial sum would look
  // like the full one. With 2 ORBA at 1.5 and no BTC, a missing BTC price still gives 3.00; with
  // 0.1 BTC held it gives the unknown text.
  const bool total_unknown = ((session.l1_balance != 0 || session.l2_balance != 0) && !known(coin)) ||
                             (session.btc_balance != 0 && !known(btc));
  const double coin_or_0 = known(coin) ? coin : 0.0, btc_or_0 = known(btc) ? btc : 0.0;
  DashboardView view{
      total_unknown ? std::string(texts::kTotalUnknown)
                    : joined(texts::kDollarPrefix,
                             format_decimal_fixed((session.l1_balance * coin_or_0 + session.l2_balance * coin_or_0) +
                                                      session.btc_balance * btc_or_0,
                                                  2),
                             texts::kUsdSuffix),
      joined(texts::kSupplyPrefix, flames_in_orba(app.supply), texts::kOrbaSuffix),
      joined(texts::kJackpotPrefix, flames_in_orba(app.jackpot), texts::kOrbaSuffix),
      {
          orba_card(BalanceCardKind::kL1, texts::kCardL1, session.l1_balance, coin),
          orba_card(BalanceCardKind::kL2, texts::kCardL2, session.l2_balance, coin),
          orba_card(BalanceCardKind::kOns, texts::kCardOns, session.ons_balance, coin),
          BalanceCard{BalanceCardKind::kBtc,
                      texts::kCardBtc,
                      price(btc, 2),
                      joined("", format_decimal_fixed(session.btc_balance, 8), texts::kBtcSuffix),
                      worth(session.btc_balance, btc),
                      {},
                      {},
                      false},
      },
  };
  // The third card, ONS, gets no address row even with the keys open.
  if (session.wallet_keys) {
    const WalletKeys& keys = *session.wallet_keys;
    // Both ORBA rows show the same key: L1 and L2 outputs are sealed to it.
    for (BalanceCard* card : {&view.cards[0], &view.cards[1]}) {
      card->address = keys.orba_address;
      card->scheme = texts::kPaymentPrefixOrba;
      card->has_address_row = true;
    }
    // Index 3 is BTC by the order of the initialiser above, so reordering the cards means changing
    // these indexes too.
    view.cards[3].address = keys.btc_address;
    view.cards[3].scheme = texts::kPaymentPrefixBitcoin;
    view.cards[3].has_address_row = true;
  }
  return view;
}

std::string shortened_address(std::string_view address) {
  // Addresses are ASCII: characters and bytes are the same count.
  if (address.size() <= texts::kShownAddressLength) return std::string(address);
  // The suffix comes on top of the kept characters: with 16 kept, a 17-character address comes out
  // as 19.
  return joined(address.substr(0, texts::kShownAddressLength), "", texts::kShortenedSuffix);
}

// `selected` is emptied first, so one vector can be reused from call to call. Its pointers go
// stale once the history list is replaced, as a HistoryLoaded message does.
void entries_on_network(const std::vector<HistoryEntry>& history, std::string_view network,
                        std::vector<const HistoryEntry*>& selected) {
  selected.clear();
  for (const HistoryEntry& entry : history) {
    if (entry.network == network) selected.push_back(&entry);
  }
}

std::string history_amount(const HistoryEntry& entry) {
  return joined(format_decimal_fixed(entry.total_amount, 9), " ", entry.asset);
}

bool history_available(const HistoryEntry& entry) {
  // The state is read from the display text, so the wording written into labels and
  // kAvailableState must change together.
  return entry.label.find(texts::kAvailableState) != std::string::npos;
}

std::string send_amount_label(SendAsset asset) {
  return joined(texts::kAmountLabelBefore, asset == SendAsset::kBtc ? texts::kAssetBtc : texts::kAssetOrba,
                texts::kAmountLabelAfter);
}

std::optional<std::string> send_estimate(const WalletApp& app) {
  const WalletSession& session = app.session;
  const bool btc = session.send_asset == SendAsset::kBtc;
  const double asset_price = btc ? app.btc_price_usd : app.coin_price_usd;
  // Written as a negation so that a NaN price is refused as well as zero.
  if (!(asset_price > 0)) return std::nullopt;
  const CoinUnit unit = btc ? CoinUnit::kSatoshis : CoinUnit::kFlames;
  // The text is read in the asset's own unit and turned back into coins below: 1.5 BTC becomes
  // 150000000 satoshis, then 1.5 again, and at a price of 60000 shows 90000.00.
  const Result<Amount> amount = parse_amount(session.send_amount, unit);
  if (!amount) return std::nullopt;
  return dollars(amount_to_coins(*amount, unit) * asset_price);
}

}  // namespace orbanite::app
