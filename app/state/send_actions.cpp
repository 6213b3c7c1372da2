#include "app/state/send_actions.h"

#include <memory>
#include <utility>

#include "app/state/jobs.h"
#include "app/state/spending_wallet.h"
#include "app/texts/funds_texts.h"
#include "operations/pipeline/recipient.h"
#include "operations/transfer/transfer.h"

namespace orbanite::app {
namespace {

CoinUnit unit_of(SendAsset asset) { return asset == SendAsset::kBtc ? CoinUnit::kSatoshis : CoinUnit::kFlames; }

// One text covers both refusals of check_payment: no open wallet, and an amount that cannot be
// sent.
Error refused() { return Error{std::string(texts::kInvalidAmountOrLocked)}; }

bool start_btc_payment(WalletApp& app, const GuiContext& gui, ops::SendBtcRequest request) {
  // The request holds the seed: moved into the job, never copied, wiped when
  // the job is dropped.
  return start_operation(app, JobSlot::kBtcPayment, gui,
                         [request = std::move(request)] { return ops::send_btc_task(request); });
}

}  // namespace

std::optional<Amount> typed_send_amount(std::string_view text, SendAsset asset) {
  const CoinUnit unit = unit_of(asset);
  const Result<Amount> parsed = parse_amount(text, unit);
  // Zero parses as a valid amount, so it needs its own test.
  if (!parsed || parsed->is_zero()) return std::nullopt;
  if (asset == SendAsset::kBtc) {
    // Only amounts a float of BTC carries to the satoshi, as the screen has
    // always taken them: what it refuses is far beyond the 21 million BTC.
    const Result<Amount> carried = amount_from_coins(amount_to_coins(*parsed, unit), unit);
    // For example, 0.5 BTC is 50,000,000 satoshis; it is carried as 0.5 and must come back as
    // exactly 50,000,000. A difference of one satoshi refuses the amount.
    if (!carried || *carried != *parsed) return std::nullopt;
  }
  return *parsed;
}

Result<PaymentRequest> check_payment(WalletApp& app) {
  WalletSession& session = app.session;
  if (!session.wallet_keys) return refused();
  const std::optional<Amount> amount = typed_send_amount(session.send_amount, session.send_asset);
  if (!amount) return refused();
  const WalletKeys& keys = *session.wallet_keys;
  if (session.send_asset == SendAsset::kBtc) {
    ops::SendBtcRequest request;
    request.recipient = session.send_recipient;
    request.master_seed_hex = SecretString(keys.master_seed_hex);
    request.amount = *amount;
    return PaymentRequest(std::move(request));
  }
  std::optional<ops::SpendingWallet> wallet = spending_wallet(app);
  if (!wallet) return refused();
  return PaymentRequest(TransferInputs{session.send_recipient, *amount, session.send_from_l2, session.send_to_l2,
                                       std::move(*wallet)});
}

bool payment_pending(const WalletApp& app) {
  return app.jobs[JobSlot::kTransfer] != nullptr || app.jobs[JobSlot::kBtcPayment] != nullptr ||
         app.jobs.busy(JobSlot::kTransfer) || app.jobs.busy(JobSlot::kBtcPayment);
}

bool start_transfer(WalletApp& app, const GuiContext& gui, TransferInputs inputs) {
  // The inputs (secrets among them) are moved into the job, never copied.
  // The wallet is the one current at the press, never read again later.
  return start_operation(app, JobSlot::kTransfer, gui, [inputs = std::move(inputs)]() mutable {
    return ops::transfer_task(ops::TransferRequest{std::move(inputs.recipient), inputs.amount, inputs.from_l2,
                                                   inputs.to_l2, std::move(inputs.wallet)});
  });
}

bool submit_send(WalletApp& app, const GuiContext& gui, const TransferStarter& transfer) {
  // One payment at a time: the button waits for the running one's result.
  if (payment_pending(app)) return false;
  Result<PaymentRequest> checked = check_payment(app);
  if (!checked) {
    app.status_line = checked.error();
    return false;
  }
  PaymentRequest& request = checked.value();
  if (auto* btc = std::get_if<ops::SendBtcRequest>(&request)) {
    if (!start_btc_payment(app, gui, std::move(*btc))) return false;
    app.status_line = texts::kCreatingBtcPayment;
    return true;
  }
  // A typed name is looked up before anything is built.
  const bool named = ops::is_directory_name(std::get<TransferInputs>(request).recipient);
  if (!transfer || !transfer(app, gui, std::move(std::get<TransferInputs>(request)))) return false;
  app.status_line = named ? ops::kTransferLookupText : texts::kCreatingTransfer;
  return true;
}

void note_address_copied(WalletApp& app) { app.status_line = texts::kAddressCopied; }

void open_payment_qr(WalletApp& app, std::string_view scheme, std::string_view address) {
  // The two parts are joined as they are, so `scheme` must bring its own separator, as in
  // "bitcoin:".
  app.session.receive_uri = std::string(scheme) + std::string(address);
  // Cleared so that an amount typed for an earlier code is not carried into this one.
  app.session.receive_amount.clear();
  app.session.show_payment_qr = true;
}

}  // namespace orbanite::app
