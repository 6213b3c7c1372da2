// The send button's checks: what starts, on which slot, with what, and the
// texts the status line shows.
#include "app/state/send_actions.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "app/state/jobs.h"
#include "app/state/message_application.h"
#include "recording_launcher.h"
#include "wallet/files/active_wallet.h"

namespace orbanite::app {
namespace {

using testing::RecordingLauncher;
using testing::sample_keys;

constexpr std::string_view kRefused = "❌ Erreur: Montant invalide ou portefeuille verrouillé.";
constexpr std::string_view kTransferProgress = "Création de la transaction quantique...";
constexpr std::string_view kBtcProgress = "Création de la transaction Bitcoin via Tor...";

// Stands for the ORBA transfer's start: records what it was given.
struct TransferRecorder {
  std::vector<TransferInputs> started;
  bool accept = true;
  TransferStarter starter() {
    return [this](WalletApp&, const GuiContext&, TransferInputs inputs) {
      if (!accept) return false;
      started.push_back(std::move(inputs));
      return true;
    };
  }
};

class SendTest : public ::testing::Test {
 protected:
  SendTest() {
    app.tasks = &launcher;
    app.session.send_recipient = "pq_orba_destinataire";
  }
  bool press() { return submit_send(app, gui, transfer.starter()); }

  RecordingLauncher launcher;
  TransferRecorder transfer;
  WalletApp app;
  GuiContext gui;
};

enum class Starts { kNothing, kTransfer, kBtc };

struct AmountCase {
  SendAsset asset;
  bool wallet_open;
  const char* amount;
  Starts starts;
  std::uint64_t units;  // what a started payment carries, in flames or satoshis
};

TEST_F(SendTest, WhatTheButtonStartsForEachAmount) {
  constexpr auto kOrba = SendAsset::kOrba;
  constexpr auto kBtc = SendAsset::kBtc;
  const AmountCase cases[] = {
      {kOrba, true, "1.5", Starts::kTransfer, 1'500'000'000},
      {kOrba, true, "1e-3", Starts::kTransfer, 1'000'000},
      {kOrba, true, "0.29", Starts::kTransfer, 290'000'000},  // exact, not 289,999,999
      {kOrba, true, "0.0000000005", Starts::kTransfer, 1},    // half a flame rounds up
      {kOrba, true, "18446744073.709551615", Starts::kTransfer, 18'446'744'073'709'551'615ull},
      {kOrba, true, " 2 ", Starts::kTransfer, 2'000'000'000},  // spaces around are read past
      // Not above zero.
      {kOrba, true, "0", Starts::kNothing, 0},
      {kOrba, true, "0.0", Starts::kNothing, 0},
      {kOrba, true, "-0", Starts::kNothing, 0},
      {kOrba, true, "0.0000000004", Starts::kNothing, 0},  // less than half a flame
      {kOrba, true, "-2", Starts::kNothing, 0},
      // Not a number.
      {kOrba, true, "", Starts::kNothing, 0},
      {kOrba, true, "1,5", Starts::kNothing, 0},
      {kOrba, true, "NaN", Starts::kNothing, 0},
      {kOrba, true, "nan", Starts::kNothing, 0},
      {kOrba, true, "inf", Starts::kNothing, 0},
      {kOrba, true, "-infinity", Starts::kNothing, 0},
      {kOrba, true, "1.5abc", Starts::kNothing, 0},
      {kOrba, true, "0x10", Starts::kNothing, 0},
      {kOrba, true, "%s%n", Starts::kNothing, 0},
      // Huge.
      {kOrba, true, "18446744073.709551616", Starts::kNothing, 0},
      {kOrba, true, "1e30", Starts::kNothing, 0},
      {kOrba, true, "1e100000000", Starts::kNothing, 0},
      // No wallet open: the same text, whatever the amount.
      {kOrba, false, "1.5", Starts::kNothing, 0},
      {kOrba, false, "abc", Starts::kNothing, 0},
      {kBtc, true, "0.001", Starts::kBtc, 100'000},
      {kBtc, true, "1e-3", Starts::kBtc, 100'000},
      {kBtc, true, "0.00000001", Starts::kBtc, 1},
      {kBtc, true, "21000000", Starts::kBtc, 2'100'000'000'000'000},
      {kBtc, true, "0", Starts::kNothing, 0},
      {kBtc, true, "-2", Starts::kNothing, 0},
      {kBtc, true, "0.000000004", Starts::kNothing, 0},
      {kBtc, true, "1e30", Starts::kNothing, 0},
      {kBtc, true, "nan", Starts::kNothing, 0},
      // Beyond what the payment's float carries to the satoshi: it would
      // send another amount than the one typed.
      {kBtc, true, "100000000.00000001", Starts::kNothing, 0},
      {kBtc, false, "0.001", Starts::kNothing, 0},
  };
  for (const AmountCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.asset == kBtc ? "BTC " : "ORBA ") << (c.wallet_open ? "open " : "locked ")
                                      << '"' << c.amount << '"');
    RecordingLauncher case_launcher;
    TransferRecorder case_transfer;
    WalletApp state;
    state.tasks = &case_launcher;
    if (c.wallet_open) state.session.wallet_keys = sample_keys();
    state.session.send_asset = c.asset;
    state.session.send_amount = c.amount;
    state.session.send_recipient = "pq_orba_destinataire";
    state.status_line = "avant";
    const bool started = submit_send(state, gui, case_transfer.starter());
    EXPECT_EQ(started, c.starts != Starts::kNothing);
    EXPECT_EQ(case_transfer.started.size(), c.starts == Starts::kTransfer ? 1u : 0u);
    EXPECT_EQ(case_launcher.count(JobSlot::kBtcPayment), c.starts == Starts::kBtc ? 1u : 0u);
    EXPECT_EQ(case_launcher.started.size(), c.starts == Starts::kBtc ? 1u : 0u);
    switch (c.starts) {
      case Starts::kNothing:
        EXPECT_EQ(state.status_line, kRefused);
        break;
      case Starts::kTransfer:
        EXPECT_EQ(state.status_line, kTransferProgress);
        EXPECT_EQ(case_transfer.started[0].amount.units(), c.units);
        break;
      case Starts::kBtc: {
        EXPECT_EQ(state.status_line, kBtcProgress);
        // The request the job was built from carries the same satoshis.
        state.jobs = JobSlots{};
        auto checked = check_payment(state);
        ASSERT_TRUE(checked.ok());
        const auto& request = std::get<ops::SendBtcRequest>(checked.value());
        EXPECT_EQ(request.amount.units(), c.units);
        break;
      }
    }
    // The fields stay as typed.
    EXPECT_EQ(state.session.send_amount, c.amount);
    EXPECT_EQ(state.session.send_recipient, "pq_orba_destinataire");
  }
}

TEST_F(SendTest, TheTransferIsGivenTheFieldsAndTheKeysItNeeds) {
  ASSERT_TRUE(set_active_wallet("Principal").ok());
  app.session.wallet_keys = sample_keys("cle-kyber", 17);
  app.session.send_recipient = "  L2_ORBA_quelqu'un ";  // untrimmed
  app.session.send_amount = "2.5";
  app.session.send_from_l2 = true;
  app.session.send_to_l2 = false;
  ASSERT_TRUE(press());
  ASSERT_EQ(transfer.started.size(), 1u);
  const TransferInputs& inputs = transfer.started[0];
  EXPECT_EQ(inputs.recipient, "  L2_ORBA_quelqu'un ");
  EXPECT_EQ(inputs.amount.units(), 2'500'000'000u);
  EXPECT_TRUE(inputs.from_l2);
  EXPECT_FALSE(inputs.to_l2);
  const ops::SpendingWallet& wallet = inputs.wallet;
  EXPECT_EQ(wallet.wallet_name, "Principal");
  EXPECT_EQ(wallet.orba_address, "cle-kyber");
  EXPECT_EQ(wallet.master_seed_hex.view(), "00");
  EXPECT_EQ(wallet.kyber_secret_hex.view(), "11");
  EXPECT_EQ(wallet.held_wots_index, 17u);
  ASSERT_TRUE(wallet.key_cursor);
  EXPECT_EQ(wallet.key_cursor->wallet(), "Principal");
  // The cursor the state keeps for the wallet, so spends share one lock.
  EXPECT_EQ(wallet.key_cursor, key_cursor(app, "Principal"));
  EXPECT_TRUE(launcher.started.empty());  // the transfer goes through its own start only
}

TEST_F(SendTest, TheCheckboxesCountOnlyForOrba) {
  app.session.wallet_keys = sample_keys();
  app.session.send_amount = "1";
  app.session.send_from_l2 = true;
  app.session.send_to_l2 = true;
  app.session.send_asset = SendAsset::kBtc;
  auto btc = check_payment(app);
  ASSERT_TRUE(btc.ok());
  EXPECT_TRUE(std::holds_alternative<ops::SendBtcRequest>(btc.value()));
  app.session.send_asset = SendAsset::kOrba;  // back on ORBA they count again
  auto orba = check_payment(app);
  ASSERT_TRUE(orba.ok());
  const auto& inputs = std::get<TransferInputs>(orba.value());
  EXPECT_TRUE(inputs.from_l2);
  EXPECT_TRUE(inputs.to_l2);
}

TEST_F(SendTest, TheBitcoinRequestCarriesTheRecipientAndTheSeed) {
  app.session.wallet_keys = sample_keys();
  app.session.send_asset = SendAsset::kBtc;
  app.session.send_recipient = " tb1qdestinataire";
  app.session.send_amount = "0.25";
  auto checked = check_payment(app);
  ASSERT_TRUE(checked.ok());
  const auto& request = std::get<ops::SendBtcRequest>(checked.value());
  EXPECT_EQ(request.recipient, " tb1qdestinataire");
  EXPECT_EQ(request.master_seed_hex.view(), "00");
  EXPECT_EQ(request.amount.units(), 25'000'000u);
}

// The payment is handed the satoshis the screen read, the same the float of
// BTC it used to be handed gave back.
TEST_F(SendTest, TheBitcoinRequestCarriesTheSatoshisTheFloatGave) {
  app.session.wallet_keys = sample_keys();
  app.session.send_asset = SendAsset::kBtc;
  for (const char* typed : {"0.1", "0.29", "1e-8", "0.00000001", "0.12345678", "21e6", "20999999.99999999"}) {
    SCOPED_TRACE(typed);
    app.session.send_amount = typed;
    auto checked = check_payment(app);
    ASSERT_TRUE(checked.ok());
    const Amount carried = std::get<ops::SendBtcRequest>(checked.value()).amount;
    const Amount read = parse_amount(typed, CoinUnit::kSatoshis).value();
    const Amount old_form = amount_from_coins(amount_to_coins(read, CoinUnit::kSatoshis), CoinUnit::kSatoshis).value();
    EXPECT_EQ(carried, read);
    EXPECT_EQ(carried, old_form);
  }
}

// The button waits for the running payment's result: a second press starts
// nothing until the frame has taken the first one's result in.
TEST_F(SendTest, OnePaymentAtATimeUntilItsResultIsApplied) {
  WalletKeys keys = sample_keys();
  keys.master_seed_hex = "zz";  // refused by the payment before it asks the node anything
  app.session.wallet_keys = std::move(keys);
  app.session.send_asset = SendAsset::kBtc;
  app.session.send_amount = "0.001";
  ASSERT_TRUE(press());
  EXPECT_TRUE(payment_pending(app));
  EXPECT_FALSE(press());
  EXPECT_EQ(launcher.started.size(), 1u);
  // Another asset waits too: one result at a time on the status line.
  app.session.send_asset = SendAsset::kOrba;
  EXPECT_FALSE(press());
  EXPECT_TRUE(transfer.started.empty());
  app.session.send_asset = SendAsset::kBtc;

  launcher.run(0);  // the payment ends; its result waits in the channel
  EXPECT_TRUE(payment_pending(app));
  EXPECT_FALSE(press());
  EXPECT_EQ(app.status_line, kBtcProgress);

  drain_ui_channel(app, gui);
  EXPECT_EQ(app.status_line, "Seed invalide");  // the payment's own text
  testing::pass_repress_guard(app.jobs);
  EXPECT_FALSE(payment_pending(app));
  EXPECT_TRUE(press());
  EXPECT_EQ(launcher.started.size(), 2u);
}

TEST_F(SendTest, AWaitingPressChangesNothing) {
  app.session.wallet_keys = sample_keys();
  app.session.send_amount = "abc";
  app.jobs[JobSlot::kTransfer] = std::make_shared<TaskEnd>();
  app.status_line = "Création de la transaction quantique...";
  EXPECT_FALSE(press());
  EXPECT_EQ(app.status_line, "Création de la transaction quantique...");
}

// A typed name is looked up first: that is what the line says until the
// result, and nothing else reports it.
TEST_F(SendTest, ANameToLookUpIsTheTransfersStartText) {
  app.session.wallet_keys = sample_keys();
  app.session.send_amount = "1";
  const struct {
    const char* recipient;
    std::string_view status;
  } cases[] = {
      {"ami.orba", "🔍 Recherche locale (OpSec) dans l'annuaire..."},
      {".orba", "🔍 Recherche locale (OpSec) dans l'annuaire..."},
      {"ami.ORBA", kTransferProgress},  // not a name: sent as typed
      {"pq_orba_destinataire", kTransferProgress},
  };
  for (const auto& c : cases) {
    transfer.started.clear();
    app.session.send_recipient = c.recipient;
    EXPECT_TRUE(press()) << c.recipient;
    EXPECT_EQ(app.status_line, c.status) << c.recipient;
    EXPECT_EQ(app.status_line.kind(), StatusKind::kUnknown) << c.recipient;  // progress, not a success
  }
}

TEST_F(SendTest, AStartThatFailsLeavesTheStatusLine) {
  app.session.wallet_keys = sample_keys();
  app.session.send_amount = "1";
  app.status_line = "avant";
  transfer.accept = false;
  EXPECT_FALSE(press());
  EXPECT_EQ(app.status_line, "avant");
  app.session.send_asset = SendAsset::kBtc;
  launcher.accept = false;
  EXPECT_FALSE(press());
  EXPECT_EQ(app.status_line, "avant");
  EXPECT_FALSE(payment_pending(app));
}

TEST_F(SendTest, AddressRows) {
  app.session.receive_amount = "3";
  open_payment_qr(app, "bitcoin:", "tb1qexemple");
  EXPECT_EQ(app.session.receive_uri, "bitcoin:tb1qexemple");
  EXPECT_EQ(app.session.receive_amount, "");
  EXPECT_TRUE(app.session.show_payment_qr);
  open_payment_qr(app, "orba://", "cle");
  EXPECT_EQ(app.session.receive_uri, "orba://cle");
  note_address_copied(app);
  EXPECT_EQ(app.status_line, "Adresse copiée dans le presse-papier !");
}

}  // namespace
}  // namespace orbanite::app

namespace orbanite::app {
namespace {

// The real start: an ORBA press puts the transfer on its slot, and the
// slot keeps a second press waiting.
TEST(SendStart, AnOrbaPressStartsTheTransferOnItsSlot) {
  testing::RecordingLauncher launcher;
  WalletApp app;
  app.tasks = &launcher;
  app.session.wallet_keys = testing::sample_keys();
  app.session.send_recipient = "pq_orba_destinataire";
  app.session.send_amount = "1.5";
  const GuiContext gui;
  EXPECT_TRUE(submit_send(app, gui));
  EXPECT_EQ(launcher.count(JobSlot::kTransfer), 1u);
  EXPECT_EQ(app.status_line, "Création de la transaction quantique...");
  EXPECT_FALSE(submit_send(app, gui));
  EXPECT_EQ(launcher.count(JobSlot::kTransfer), 1u);
}

}  // namespace
}  // namespace orbanite::app
