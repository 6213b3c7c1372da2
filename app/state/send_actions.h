// What the send screen's button and the dashboard's address rows do, apart
// from the drawing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "app/state/wallet_app.h"
#include "operations/btc_payment/send_btc.h"
#include "operations/pipeline/send_pipeline.h"
#include "primitives/common/amount.h"
#include "primitives/common/result.h"

namespace orbanite::app {

// What an ORBA transfer is given, copied from the state when the button is
// pressed: the fields and the spending wallet (never the mnemonic).
struct TransferInputs {
  std::string recipient;  // as typed or scanned, untrimmed
  Amount amount;          // flames, above zero
  bool from_l2 = false;   // "Dépenser depuis mon solde L2", read at the press
  bool to_l2 = false;     // "Envoyer vers le réseau L2 du destinataire"
  ops::SpendingWallet wallet;
};

// A payment that passed the checks.
using PaymentRequest = std::variant<TransferInputs, ops::SendBtcRequest>;

// The amount of the send screen in the unit of its asset. Refused (nullopt):
// no number (",", NaN, infinity, stray characters), zero, negative, more
// than 2^64 - 1 units, and a BTC amount that the payment's float would not
// carry back to the same satoshis.
std::optional<Amount> typed_send_amount(std::string_view text, SendAsset asset);

// The checks of the send button: an open wallet and an amount above zero.
// Gives the request, or the screen's error text. Makes the wallet's key
// cursor on first use.
Result<PaymentRequest> check_payment(WalletApp& app);

// A payment started from the send screen whose result has not yet been
// applied: its slot is released only after the frame took in its result.
bool payment_pending(const WalletApp& app);

// Starts the ORBA transfer on JobSlot::kTransfer; true when it started.
using TransferStarter = std::function<bool(WalletApp&, const GuiContext&, TransferInputs)>;
bool start_transfer(WalletApp& app, const GuiContext& gui, TransferInputs inputs);

// "🔥 Signer et Envoyer". While a payment is pending nothing happens; a
// refused payment writes the error text; otherwise the payment starts
// (BTC: send_btc_task on JobSlot::kBtcPayment; ORBA: `transfer`) and, once
// started, the status line shows its progress text. The fields are kept.
// True when a payment started.
bool submit_send(WalletApp& app, const GuiContext& gui, const TransferStarter& transfer = start_transfer);

// The copy button of an address row, after the address went to the
// clipboard.
void note_address_copied(WalletApp& app);
// The QR button of an address row: the payment-QR window opens on
// `scheme` followed by `address`, with no amount.
void open_payment_qr(WalletApp& app, std::string_view scheme, std::string_view address);

}  // namespace orbanite::app
