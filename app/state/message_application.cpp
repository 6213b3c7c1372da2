#include "app/state/message_application.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <string>
#include <type_traits>

#include "app/state/refresh.h"
#include "primitives/common/text.h"
#include "app/texts/frame_texts.h"
#include "wallet/files/wots_index_file.h"

namespace orbanite::app {
namespace {

void remove_all(std::string& text, std::string_view piece) {
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at)) text.erase(at, piece.size());
}

bool is_payment_code(std::string_view text) {
  return text.starts_with(texts::kPaymentPrefixOrba) || text.starts_with(texts::kPaymentPrefixBitcoin);
}

void wipe(std::string& text) {
  secure_wipe(text.data(), text.size());
  text.clear();
}

void read_payment_code(WalletApp& app, std::string text) {
  const std::string asset = text.starts_with(texts::kPaymentPrefixOrba) ? "ORBA" : "BTC";
  remove_all(text, texts::kPaymentPrefixOrba);
  remove_all(text, texts::kPaymentPrefixBitcoin);
  const auto question = text.find('?');
  if (question != std::string::npos) {
    app.send_recipient = text.substr(0, question);
    std::string query = text.substr(question + 1);
    if (query.starts_with(texts::kAmountKey)) {
      remove_all(query, texts::kAmountKey);
      app.send_amount = std::move(query);
    }
  } else {
    app.send_recipient = std::move(text);
    app.send_amount.clear();
  }
  app.send_asset = asset;
  app.status_line = std::string(texts::kQrPaymentScannedBefore) + asset + std::string(texts::kQrPaymentScannedAfter);
}

void apply_qr_scan(WalletApp& app, std::string text) {
  switch (app.screen) {
    case Screen::Welcome:
    case Screen::Settings:
      if (is_payment_code(text)) {
        app.status_line = texts::kQrPaymentInsteadOfSeed;
      } else {
        for (char& c : text) {
          if (c == '\n') c = ' ';
        }
        app.restore_phrase.wipe();
        app.restore_phrase.mutable_str() = std::move(text);
        app.welcome_view = 2;
        change_screen(app, Screen::Welcome);
        app.status_line = texts::kQrSeedDecoded;
      }
      break;
    case Screen::Send:
      if (is_payment_code(text)) {
        read_payment_code(app, std::move(text));
      } else {
        app.status_line = texts::kQrNotPayment;
      }
      break;
    default:
      app.status_line = texts::kQrUnexpected;
      break;
  }
  wipe(text);  // a seed phrase may have passed through here
}

// The revealed phrase goes straight to the settings screen that asked for
// it. Anywhere else nobody is looking at it, so it is dropped rather than
// kept in the status line.
void apply_seed_hand_back(WalletApp& app, std::string text) {
  if (app.screen == Screen::Settings) {
    remove_all(text, texts::kSeedHandBack);
    app.revealed_phrase.wipe();
    app.revealed_phrase.mutable_str() = text;
    app.seed_revealed = true;
    wipe(app.status_line);
    app.password_input.wipe();
  }
  wipe(text);
}

void apply_success(WalletApp& app, std::string& text) {
  if (std::string_view(text).substr(0, texts::kSeedHandBack.size()) == texts::kSeedHandBack) {
    apply_seed_hand_back(app, std::move(text));
    return;
  }
  if (app.wallet_keys) {
    // The index only moves forward: a lower one would let a one-time key
    // sign twice.
    if (auto index = wots_index_from_success(text); index && *index > app.wallet_keys->wots_index) {
      app.wallet_keys->wots_index = *index;
    }
  }
  app.status_line = std::move(text);
}

void apply_unlocked(WalletApp& app, WalletKeys keys, const GuiContext& gui) {
  keys.wots_index = load_wots_index(keys.wots_index);
  // The phrase is not copied for display: the settings screen asks for the
  // password again before it shows the words.
  app.wallet_keys = std::move(keys);
  change_screen(app, Screen::Dashboard);
  app.status_line.clear();
  app.password_input.wipe();
  app.password_confirm.wipe();
  app.restore_phrase.wipe();
  refresh_wallet(app, gui);
}

}  // namespace

std::optional<std::uint32_t> wots_index_from_success(std::string_view text) {
  if (text.find(texts::kWotsIndexMarker) == std::string_view::npos) return std::nullopt;
  std::string_view rest = trim_ascii_whitespace(text.substr(text.rfind(':') + 1));
  if (rest.starts_with('+')) rest.remove_prefix(1);
  if (rest.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : rest) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

void apply_message(WalletApp& app, UiMessage message, const GuiContext& gui) {
  std::visit(
      [&](auto&& payload) {
        using Kind = std::decay_t<decltype(payload)>;
        if constexpr (std::is_same_v<Kind, UiMessage::Unlocked>) {
          apply_unlocked(app, std::move(payload.keys), gui);
        } else if constexpr (std::is_same_v<Kind, UiMessage::Failure>) {
          app.status_line = std::move(payload.text);
        } else if constexpr (std::is_same_v<Kind, UiMessage::Success>) {
          apply_success(app, payload.text);
        } else if constexpr (std::is_same_v<Kind, UiMessage::QrScanned>) {
          apply_qr_scan(app, std::move(payload.text));
        } else if constexpr (std::is_same_v<Kind, UiMessage::WalletRefreshed>) {
          app.l1_balance = payload.l1_balance;
          app.l2_balance = payload.l2_balance;
          app.btc_balance = payload.btc_balance_sats;
          app.ons_balance = payload.ons_balance;
          if (payload.coin_price_usd >= 0) app.coin_price_usd = payload.coin_price_usd;  // false for NaN
          app.btc_price_usd = payload.btc_price_usd;
          app.supply = payload.supply;
          app.jackpot = payload.jackpot;
          app.chain_height = payload.chain_height;
          app.sync_busy = false;
        } else if constexpr (std::is_same_v<Kind, UiMessage::HistoryLoaded>) {
          app.history = std::move(payload.entries);
          app.history_busy = false;
        } else if constexpr (std::is_same_v<Kind, UiMessage::DexLoaded>) {
          app.order_book = std::move(payload.orders);
          app.my_swaps = std::move(payload.swaps);
          app.dex_busy = false;
        } else if constexpr (std::is_same_v<Kind, UiMessage::SwapCompleted>) {
          app.completed_swaps.insert(std::move(payload.htlc_hash));
          app.status_line = texts::kSwapCompleted;
        } else if constexpr (std::is_same_v<Kind, UiMessage::InboxLoaded>) {
          app.inbox = std::move(payload.items);
          app.inbox_busy = false;
        } else if constexpr (std::is_same_v<Kind, UiMessage::DocumentHashed>) {
          app.document_name = std::move(payload.file_name);
          app.document_hash = std::move(payload.sha256_hex);
          app.status_line = texts::kDocumentHashed;
        } else if constexpr (std::is_same_v<Kind, UiMessage::L2StatusReceived>) {
          app.l2_status_text = std::move(payload.text);
          app.status_line = texts::kL2StatusReceived;
        } else if constexpr (std::is_same_v<Kind, UiMessage::DomainChecked>) {
          app.domain_check_text = std::move(payload.text);
        }
      },
      std::move(message.value));
}

void drain_ui_channel(WalletApp& app, const GuiContext& gui) {
  const EndedRefreshes ended = ended_refreshes(app);
  while (auto message = app.ui_receiver.try_receive()) {
    try {
      apply_message(app, std::move(*message), gui);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "Message not applied: %s\n", error.what());
    } catch (...) {
      std::fprintf(stderr, "Message not applied\n");
    }
  }
  release_ended_refreshes(app, ended);
}

}  // namespace orbanite::app
