// What the dashboard, history and send screens show, as texts: the figures
// are formatted here, apart from the drawing, with fixed decimals and a
// point whatever the locale.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/state/wallet_app.h"

namespace orbanite::app {

enum class BalanceCardKind : std::uint8_t { kL1, kL2, kOns, kBtc };

struct BalanceCard {
  BalanceCardKind kind;
  std::string_view title;
  std::string price;    // "Prix : $ {:.4}" ({:.2} for BTC)
  std::string balance;  // "{:.9} ORBA" or "{:.8} BTC"
  std::string dollars;  // "≈ $ {:.2} USD"
  // The address row (none for the ONS card, nor without an open wallet):
  // the full address and the payment scheme it is encoded under.
  std::string_view address;
  std::string_view scheme;
  bool has_address_row = false;
};

struct DashboardView {
  std::string total;    // "$ {:.2} USD": L1 and L2 at the coin price, BTC at its price; ONS is not counted
  std::string supply;   // "🌍 Supply : {:.9} ORBA"
  std::string jackpot;  // "🎰 Jackpot : {:.9} ORBA"
  std::array<BalanceCard, 4> cards;  // L1, L2, ONS, BTC
};

// The view of the dashboard; the addresses point into `app`.
DashboardView dashboard_view(const WalletApp& app);

// An address as an address row shows it: its first 16 characters and "..."
// when it is longer.
std::string shortened_address(std::string_view address);

// The entries of `history` on `network`, in list order, as pointers into it.
void entries_on_network(const std::vector<HistoryEntry>& history, std::string_view network,
                        std::vector<const HistoryEntry*>& selected);
// "{:.9} {}" of the amount and asset.
std::string history_amount(const HistoryEntry& entry);
// The entry's output is still unspent: its label says "Disponible".
bool history_available(const HistoryEntry& entry);

// "Montant ({}) :" with the asset.
std::string send_amount_label(SendAsset asset);
// "≈ $ {:.2} USD" of the typed amount at the asset's price, when the amount
// reads as a number and the price is above zero.
std::optional<std::string> send_estimate(const WalletApp& app);

}  // namespace orbanite::app
