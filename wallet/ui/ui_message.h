// The results that work off the main thread sends back to the interface, and
// the two list lines they carry. No GUI toolkit here: tasks of every layer
// build these values.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "primitives/common/bytes.h"
#include "primitives/records/transaction_type.h"
#include "primitives/records/wallet_records.h"

namespace orbanite {

// One line of the history, newest first in its list.
struct HistoryEntry {
  std::string block_text{};  // "Bloc #{}" or "MicroBloc #{}"
  std::string direction{};   // always "receive"
  double total_amount = 0.0;  // ORBA, summed over the grouped outputs
  std::string asset{};       // always "ORBA"
  std::string date_text{};   // "%d/%m/%Y %H:%M" in local time, or "En attente"
  std::string label{};       // "{kind} ({state})", e.g. "Transfert (Disponible)"
  std::string network{};     // "L1" or "L2"
  std::int64_t timestamp = 0;  // Unix seconds; the sort key

  bool operator==(const HistoryEntry&) const = default;
};

// One received message or document proof, newest first in its list.
struct InboxItem {
  std::string block_label{};  // "Bloc #{}" or "MicroBloc #{}"
  std::string network{};      // "L1" or "L2"
  std::string kind{};         // "MSG" or "POE"
  std::string content{};      // the memo after its tag; may be empty
  std::string date_text{};    // "%d/%m/%Y %H:%M" in local time, or "En attente"
  std::int64_t timestamp = 0;  // Unix seconds

  bool operator==(const InboxItem&) const = default;
};

// A message owns its payload; applying it moves the payload into the state.
struct UiMessage {
  struct Unlocked {
    WalletKeys keys;
  };
  // A spending operation that burned a one-time key hands back the next free
  // WOTS index here, whether it then succeeded or not.
  struct Failure {
    std::string text;
    std::optional<std::uint32_t> next_wots_index{};
  };
  struct Success {
    std::string text;
    std::optional<std::uint32_t> next_wots_index{};
  };
  struct QrScanned {
    std::string text;
  };
  struct WalletRefreshed {
    double l1_balance = 0.0;        // ORBA
    double l2_balance = 0.0;        // ORBA
    double btc_balance_sats = 0.0;  // the BTC balance as the node reports it
    double ons_balance = 0.0;       // ORBA
    double coin_price_usd = 0.0;    // -1 when no price is available
    double btc_price_usd = 0.0;     // -1 when no price is available
    std::uint64_t supply = 0;
    std::uint64_t jackpot = 0;
    std::uint64_t chain_height = 0;
  };
  struct HistoryLoaded {
    std::vector<HistoryEntry> entries;
  };
  struct DexLoaded {
    std::vector<Order> orders;
    std::vector<SwapContract> swaps;
    // Hashes of the wallet's sales whose HTLC lock is on its synced chain:
    // locked in an earlier session, they are not locked again.
    std::set<std::string> locked_on_chain;
  };
  struct SwapCompleted {
    std::string htlc_hash;
  };
  struct InboxLoaded {
    std::vector<InboxItem> items;
  };
  struct DocumentHashed {
    std::string file_name;
    std::string sha256_hex;
  };
  struct L2StatusReceived {
    std::string text;
  };
  // `serial` names the check it answers: only the newest one is shown.
  struct DomainChecked {
    std::string text;
    std::uint64_t serial = 0;
  };
  // The phrase the settings screen asked to see, in a buffer that wipes
  // itself; it never travels as a status text.
  struct SeedRevealed {
    SecretString phrase;
  };

  // In the order of the variant numbers.
  using Variant = std::variant<Unlocked, Failure, Success, QrScanned, WalletRefreshed, HistoryLoaded, DexLoaded,
                               SwapCompleted, InboxLoaded, DocumentHashed, L2StatusReceived, DomainChecked,
                               SeedRevealed>;

  template <typename Kind, typename = std::enable_if_t<std::is_constructible_v<Variant, Kind&&>>>
  UiMessage(Kind&& kind) : value(std::forward<Kind>(kind)) {}

  template <typename Kind>
  bool is() const {
    return std::holds_alternative<Kind>(value);
  }
  template <typename Kind>
  Kind* get_if() {
    return std::get_if<Kind>(&value);
  }
  template <typename Kind>
  const Kind* get_if() const {
    return std::get_if<Kind>(&value);
  }

  Variant value;
};

}  // namespace orbanite
