#include "app/state/message_application.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <string>
#include <utility>
#include <variant>

#include "app/qr/payment_uri.h"
#include "app/state/jobs.h"
#include "app/state/refresh.h"
#include "app/texts/frame_texts.h"
#include "wallet/files/wots_index_file.h"

namespace orbanite::app {
namespace {

template <typename... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};
template <typename... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

bool is_payment_code(std::string_view text) { return PaymentUri::parse(text).has_value(); }

// An amount in the code replaces the typed one; a code without a query
// clears it; a query without an amount leaves it.
void read_payment_code(WalletApp& app, PaymentUri::Scanned scanned) {
  const bool orba = scanned.asset == PaymentAsset::kOrba;
  const std::string_view asset = orba ? texts::kAssetOrba : texts::kAssetBtc;
  app.session.send_recipient = std::move(scanned.address);
  if (scanned.amount) {
    app.session.send_amount = std::move(*scanned.amount);
  } else if (!scanned.has_query) {
    app.session.send_amount.clear();
  }
  app.session.send_asset = orba ? SendAsset::kOrba : SendAsset::kBtc;
  app.status_line = StatusLine::success(std::string(texts::kQrPaymentScannedBefore) + std::string(asset) +
                                        std::string(texts::kQrPaymentScannedAfter));
}

void apply_qr_scan(WalletApp& app, std::string text) {
  switch (app.screen) {
    case Screen::Welcome:
    case Screen::Settings:
      if (is_payment_code(text)) {
        app.status_line = StatusLine::failure(std::string(texts::kQrPaymentInsteadOfSeed));
      } else {
        for (char& c : text) {
          if (c == '\n') c = ' ';
        }
        app.restore_phrase.wipe();
        app.restore_phrase.mutable_str() = std::move(text);
        app.welcome_view = WelcomeView::kRestore;
        change_screen(app, Screen::Welcome);
        app.status_line = StatusLine::success(std::string(texts::kQrSeedDecoded));
      }
      break;
    case Screen::Send:
      if (auto scanned = PaymentUri::parse(text)) {
        read_payment_code(app, std::move(*scanned));
      } else {
        app.status_line = StatusLine::failure(std::string(texts::kQrNotPayment));
      }
      break;
    default:
      app.status_line = StatusLine::failure(std::string(texts::kQrUnexpected));
      break;
  }
  secure_wipe(text.data(), text.size());  // a seed phrase may have passed through here
}

// The revealed phrase goes straight to the settings screen that asked for
// it. Anywhere else nobody is looking at it, so it is dropped.
void apply_seed_revealed(WalletApp& app, SecretString phrase) {
  if (app.screen != Screen::Settings) return;  // wiped as `phrase` goes
  app.session.revealed_phrase = std::move(phrase);
  app.session.seed_revealed = true;
  app.status_line.clear();
  app.password_input.wipe();
}

// An operation that burned a one-time key hands back the next free index.
// The held index only moves forward: a lower one would let a key sign twice.
void take_next_wots_index(WalletApp& app, const std::optional<std::uint32_t>& next) {
  WalletSession& session = app.session;
  if (next && session.wallet_keys && *next > session.wallet_keys->wots_index) session.wallet_keys->wots_index = *next;
}

void apply_unlocked(WalletApp& app, WalletKeys keys, const GuiContext& gui) {
  keys.wots_index = load_wots_index(keys.wots_index);
  // The phrase is not copied for display: the settings screen asks for the
  // password again before it shows the words.
  app.session.wallet_keys = std::move(keys);
  change_screen(app, Screen::Dashboard);
  app.status_line.clear();
  app.password_input.wipe();
  app.password_confirm.wipe();
  app.restore_phrase.wipe();
  refresh_wallet(app, gui);
}

}  // namespace

void apply_message(WalletApp& app, UiMessage message, const GuiContext& gui) {
  // One handler per kind and no catch-all: a kind added to the message
  // without a handler here does not compile.
  std::visit(
      Overloaded{
          [&](UiMessage::Unlocked&& payload) { apply_unlocked(app, std::move(payload.keys), gui); },
          [&](UiMessage::Failure&& payload) {
            take_next_wots_index(app, payload.next_wots_index);
            app.status_line = StatusLine::failure(std::move(payload.text));
          },
          [&](UiMessage::Success&& payload) {
            take_next_wots_index(app, payload.next_wots_index);
            app.status_line = StatusLine::success(std::move(payload.text));
          },
          [&](UiMessage::SeedRevealed&& payload) { apply_seed_revealed(app, std::move(payload.phrase)); },
          [&](UiMessage::QrScanned&& payload) { apply_qr_scan(app, std::move(payload.text)); },
          [&](UiMessage::WalletRefreshed&& payload) {
            app.session.l1_balance = payload.l1_balance;
            app.session.l2_balance = payload.l2_balance;
            app.session.btc_balance = payload.btc_balance_sats;
            app.session.ons_balance = payload.ons_balance;
            if (payload.coin_price_usd >= 0) app.coin_price_usd = payload.coin_price_usd;  // false for NaN
            // The task sends -1 when it has no price: the last one stays.
            if (payload.btc_price_usd >= 0) app.btc_price_usd = payload.btc_price_usd;
            app.supply = payload.supply;
            app.jackpot = payload.jackpot;
            app.chain_height = payload.chain_height;
            app.sync_busy = false;
          },
          [&](UiMessage::HistoryLoaded&& payload) {
            app.session.history = std::move(payload.entries);
            app.history_busy = false;
          },
          [&](UiMessage::DexLoaded&& payload) {
            app.session.order_book = std::move(payload.orders);
            app.session.my_swaps = std::move(payload.swaps);
            app.session.locked_swaps.insert(payload.locked_on_chain.begin(), payload.locked_on_chain.end());
            app.dex_busy = false;
          },
          [&](UiMessage::SwapCompleted&& payload) {
            app.session.completed_swaps.insert(std::move(payload.htlc_hash));
            app.status_line = StatusLine::success(std::string(texts::kSwapCompleted));
          },
          [&](UiMessage::InboxLoaded&& payload) {
            app.session.inbox = std::move(payload.items);
            app.inbox_busy = false;
          },
          [&](UiMessage::DocumentHashed&& payload) {
            app.session.document_name = std::move(payload.file_name);
            app.session.document_hash = std::move(payload.sha256_hex);
            app.status_line = StatusLine::success(std::string(texts::kDocumentHashed));
          },
          [&](UiMessage::L2StatusReceived&& payload) {
            app.session.l2_status_text = std::move(payload.text);
            app.status_line = StatusLine::success(std::string(texts::kL2StatusReceived));
          },
          [&](UiMessage::DomainChecked&& payload) {
            // The answer of a check the field has moved past is dropped.
            if (payload.serial == app.session.domain_check_serial) {
              app.session.domain_check_text = std::move(payload.text);
            }
          },
      },
      std::move(message.value));
}

void drain_ui_channel(WalletApp& app, const GuiContext& gui) {
  const EndedJobs ended = ended_jobs(app);
  while (auto message = app.ui_receiver.try_receive()) {
    try {
      apply_message(app, std::move(*message), gui);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "Message not applied: %s\n", error.what());
    } catch (...) {
      std::fprintf(stderr, "Message not applied\n");
    }
  }
  release_ended_jobs(app, ended);
}

}  // namespace orbanite::app
