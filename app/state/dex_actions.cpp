#include "app/state/dex_actions.h"

#include <atomic>
#include <cmath>
#include <memory>
#include <utility>

#include "app/qr/payment_uri.h"
#include "app/state/jobs.h"
#include "app/state/spending_wallet.h"
#include "app/texts/dex_texts.h"
#include "operations/dex/dex_tasks.h"
#include "operations/dex/lock_orba_htlc.h"
#include "primitives/common/amount.h"
#include "primitives/common/encoding.h"
#include "primitives/common/hash.h"
#include "primitives/common/random.h"
#include "wallet/files/active_wallet.h"
#include "wallet/files/swap_secrets_file.h"
#include "wallet/files/wallet_paths.h"

namespace orbanite::app {
namespace {

constexpr double kFlamesPerOrba = 1'000'000'000.0;
constexpr std::string_view kBuy = "buy";
constexpr std::string_view kSell = "sell";

std::string_view side_text(DexSide side) { return side == DexSide::kBuy ? kBuy : kSell; }

// The order as it will be posted: the amount to the nearest flame and the
// price in whole satoshis (the body keeps no fraction of one), each a finite
// number worth at least one unit, or the refusal text.
struct CheckedOrder {
  Amount flames;
  Amount price_sats;
};
Result<CheckedOrder> checked_order(double amount, double price) {
  auto flames = flames_above_zero(amount, texts::kOrderAmountNotPositive);
  if (!flames) return fail(flames.error());
  if (!std::isfinite(price) || price < 1) return fail(std::string(texts::kOrderPriceTooLow));
  // 2^64 is exact as a double: a price at or beyond it has no u64 form.
  if (price >= 18446744073709551616.0) return fail(std::string(texts::kInvalidOrderFields));
  return CheckedOrder{*flames, Amount::from_units(saturating_u64(price))};
}

// Adds the new pair to the wallet's file and, once the file holds it, to the
// map. The file's other pairs come along; nothing is written over a file
// that cannot be read.
Result<void> keep_swap_secret(WalletApp& app, const NewSwapSecret& drawn) {
  auto path = swap_secrets_path();
  if (!path) return fail(path.error());
  // The new pair goes into a copy, and the session takes that copy only after the save. A failed
  // save therefore leaves the session's map as it was.
  SwapSecrets secrets = clone_swap_secrets(app.session.swap_secrets);
  secrets.insert_or_assign(drawn.htlc_hash, drawn.secret.clone());
  if (auto saved = save_swap_secrets(path.value(), secrets); !saved) return saved;
  app.session.swap_secrets = std::move(secrets);
  return {};
}

// A lock of either side: the swap is marked on its way, and locked once the
// task reports success.
bool start_lock(WalletApp& app, const GuiContext& gui, std::string htlc_hash, std::string_view progress,
                OrbaLockRun run) {
  // Shared by the job, which sets it, and the session's watch, which reads it; either may be
  // dropped first. The release store pairs with the acquire load in settle_swap_locks.
  auto locked = std::make_shared<std::atomic<bool>>(false);
  const bool started = start_operation(app, JobSlot::kDexLock, gui, progress, [run = std::move(run), locked] {
    ops::Outcome outcome = run();
    if (outcome.succeeded) locked->store(true, std::memory_order_release);
    return outcome;
  });
  // Set only when the job started, so a refused start does not replace the current watch.
  if (started) app.session.lock_in_flight = SwapLockWatch{std::move(htlc_hash), std::move(locked)};
  return started;
}

}  // namespace

NewSwapSecret draw_swap_secret() {
  NewSwapSecret drawn;
  const SecretBytes secret = random_secret(32);
  hex_encode_into(secret.view(), drawn.secret.mutable_str());
  // The hash covers the 32 raw bytes, not their hex text. Secret and hash each come out as 64 hex
  // characters, and hashing the hex form would give a different value.
  const Sha256Digest hash = sha256(secret.view());
  drawn.htlc_hash = hex_encode(hash);
  return drawn;
}

bool order_submit_enabled(const WalletApp& app) {
  // The status line counts too: while it still shows the sending text, a new order is refused even
  // if the slot is free.
  return app.status_line != texts::kSendingOrder && !app.jobs.busy(JobSlot::kDexOrder);
}

void submit_order(WalletApp& app, const GuiContext& gui) {
  if (!order_submit_enabled(app)) return;
  const WalletSession& session = app.session;
  const std::optional<double> amount = parse_typed_amount(session.order_amount_input);
  const std::optional<double> price = parse_typed_amount(session.order_price_input);
  if (!session.wallet_keys || !amount || !price) {
    app.status_line = texts::kInvalidOrderFields;
    return;
  }
  const Result<CheckedOrder> order = checked_order(*amount, *price);
  if (!order) {
    app.status_line = order.error();
    return;
  }
  // The balances are floats of ORBA: the order is weighed against them as one.
  const double orba = amount_to_coins(order->flames, CoinUnit::kFlames);
  if (session.dex_side == DexSide::kSell && orba > session.l1_balance + session.l2_balance) {
    app.status_line = orba_short_text(orba);
    return;
  }
  const WalletKeys& keys = *session.wallet_keys;
  ops::PlaceOrderRequest request{order->flames,    order->price_sats,   std::string(side_text(session.dex_side)),
                                 keys.btc_address, keys.btc_pubkey_hex, keys.orba_address, std::nullopt};
  if (session.dex_side == DexSide::kBuy) {
    // On disk before the order that carries its hash leaves: the secret is
    // the only claim on the ORBA this order buys.
    NewSwapSecret drawn = draw_swap_secret();
    if (auto kept = keep_swap_secret(app, drawn); !kept) {
      app.status_line = std::string(texts::kSecretNotSaved) + kept.error();
      return;
    }
    request.htlc_hash = std::move(drawn.htlc_hash);
  }
  start_operation(app, JobSlot::kDexOrder, gui, texts::kSendingOrder,
                  [request = std::move(request)] { return ops::place_order_task(request); });
}

// The buyer is tested first, so a swap with this wallet on both sides counts as buyer, and
// lock_orba and refund_orba then do nothing.
SwapRole swap_role(const SwapContract& swap, const std::optional<WalletKeys>& keys) {
  if (!keys) return SwapRole::kNone;
  if (swap.buyer_orba_address == keys->orba_address) return SwapRole::kBuyer;
  if (swap.seller_orba_address == keys->orba_address) return SwapRole::kSeller;
  return SwapRole::kNone;
}

bool is_own_order(const Order& order, const std::optional<WalletKeys>& keys) {
  return keys && order.orba_address == keys->orba_address;
}

bool cancel_enabled(const WalletApp& app) { return !app.jobs.busy(JobSlot::kDexCancel); }

void cancel_order(WalletApp& app, const GuiContext& gui, const Order& order) {
  if (!cancel_enabled(app) || !is_own_order(order, app.session.wallet_keys)) return;
  start_operation(app, JobSlot::kDexCancel, gui, texts::kCancellingOrder,
                  [request = ops::CancelOrderRequest{order.id}] { return ops::cancel_order_task(request); });
}

void settle_swap_locks(WalletApp& app) {
  std::optional<SwapLockWatch>& watch = app.session.lock_in_flight;
  if (!watch) return;
  // The flag is read before the job slot, so a successful lock is recorded even if its job has
  // already ended. The hash is inserted before the reset because it lives in the watch.
  if (watch->locked->load(std::memory_order_acquire)) {
    app.session.locked_swaps.insert(watch->htlc_hash);
    watch.reset();
  } else if (!app.jobs.busy(JobSlot::kDexLock)) {
    watch.reset();  // ended without a lock: it may be tried again
  }
}

bool lock_enabled(const WalletApp& app, std::string_view htlc_hash) {
  if (!app.session.wallet_keys || app.jobs.busy(JobSlot::kDexLock)) return false;
  const std::optional<SwapLockWatch>& watch = app.session.lock_in_flight;
  // Still refused after the job has ended, until settle_swap_locks has dealt with the watch. The
  // slot test above is wider: one running lock, of BTC or ORBA, holds back those of all swaps.
  if (watch && watch->htlc_hash == htlc_hash) return false;
  return !app.session.locked_swaps.contains(htlc_hash);
}

void lock_btc(WalletApp& app, const GuiContext& gui, const SwapContract& swap) {
  settle_swap_locks(app);
  if (swap_role(swap, app.session.wallet_keys) != SwapRole::kBuyer || !lock_enabled(app, swap.htlc_hash)) return;
  ops::LockBtcHtlcRequest request{swap.htlc_hash, Amount::from_units(swap.btc_amount_sats)};
  start_lock(app, gui, swap.htlc_hash, texts::kLockingBtc,
             [request = std::move(request)] { return ops::lock_btc_htlc_task(request); });
}

OrbaLockStart orba_lock_start() {
  // The wallet's keys, cursor and name are taken on the main thread at the
  // press; the run itself spends under the wallet's spend lock.
  return [](WalletApp& app, OrbaLockRequest request) -> OrbaLockRun {
    std::optional<ops::SpendingWallet> wallet = spending_wallet(app);
    // An empty run tells lock_orba that there is no wallet to spend from, and it stops without
    // starting a job.
    if (!wallet) return {};
    auto lock = std::make_shared<ops::LockOrbaHtlcRequest>(
        ops::LockOrbaHtlcRequest{std::move(request.buyer_orba_address), std::move(request.htlc_hash),
                                 request.orba_amount_flames, std::move(*wallet)});
    // The request is moved out when the run is called, so a run serves one call only. The shared
    // pointer lets the closure be copied without copying the wallet.
    return [lock] { return ops::lock_orba_htlc_task(std::move(*lock)); };
  };
}

bool orba_lock_enabled(const WalletApp& app, std::string_view htlc_hash, const OrbaLockStart& start) {
  // An empty start function disables the ORBA lock altogether.
  return static_cast<bool>(start) && lock_enabled(app, htlc_hash);
}

void lock_orba(WalletApp& app, const GuiContext& gui, const SwapContract& swap, const OrbaLockStart& start) {
  settle_swap_locks(app);
  if (swap_role(swap, app.session.wallet_keys) != SwapRole::kSeller) return;
  if (!orba_lock_enabled(app, swap.htlc_hash, start)) return;
  // Called only once every check has passed, because it takes the wallet's spending data.
  OrbaLockRun run = start(app, OrbaLockRequest{swap.buyer_orba_address, swap.htlc_hash, swap.orba_amount_flames});
  if (!run) return;
  start_lock(app, gui, swap.htlc_hash, texts::kLockingOrba, std::move(run));
}

bool refund_enabled(const WalletApp& app) {
  // Refunds have a slot of their own, so a running lock does not hold them back.
  return app.session.wallet_keys.has_value() && !app.jobs.busy(JobSlot::kDexRefund);
}

void refund_orba(WalletApp& app, const GuiContext& gui, const SwapContract& swap) {
  if (swap_role(swap, app.session.wallet_keys) != SwapRole::kSeller || !refund_enabled(app)) return;
  start_operation(app, JobSlot::kDexRefund, gui, texts::kRefundingOrba,
                  [request = ops::RefundOrbaRequest{swap.htlc_hash}] { return ops::refund_orba_task(request); });
}

std::string orba_short_text(double amount) {
  return std::string(texts::kOrbaShortBefore) + format_decimal_fixed(amount, 3) + std::string(texts::kOrbaShortAfter);
}

std::string swap_orba_text(std::uint64_t flames) {
  // 2,500,000,000 flames are 2.5 ORBA. The plain format is used here, while order_orba_text asks
  // for 3 decimals.
  return std::string(texts::kSwapAmountBefore) + format_decimal_plain(static_cast<double>(flames) / kFlamesPerOrba) +
         std::string(texts::kOrbaAfter);
}

std::string usd_in_brackets(double usd) {
  return std::string(texts::kUsdInBracketsBefore) + format_decimal_fixed(usd, 2) + std::string(texts::kUsdInBracketsAfter);
}

std::string worth_in_brackets(double amount, double price_usd) {
  if (!(price_usd > 0)) return std::string(texts::kUsdUnknownInBrackets);
  return usd_in_brackets(amount * price_usd);
}

std::string order_orba_text(std::uint64_t flames) {
  return format_decimal_fixed(static_cast<double>(flames) / kFlamesPerOrba, 3) + std::string(texts::kOrbaAfter);
}

std::string htlc_hash_text(std::string_view htlc_hash) {
  // Cut on a character boundary: a hash from the node need not be ASCII.
  std::size_t cut = 0;
  // Counts up to 15 characters, not bytes: each step takes one byte and the continuation bytes
  // after it. A 64-digit hex hash is cut at byte 15, fifteen two-byte characters at byte 30, and
  // an empty hash at 0.
  for (std::size_t chars = 0; cut < htlc_hash.size() && chars < 15; ++chars) {
    ++cut;
    while (cut < htlc_hash.size() && (static_cast<unsigned char>(htlc_hash[cut]) & 0xC0) == 0x80) ++cut;
  }
  // The closing text is added even when the hash was short enough to be shown whole.
  return std::string(texts::kHtlcHashBefore) + std::string(htlc_hash.substr(0, cut)) + std::string(texts::kHtlcHashAfter);
}

}  // namespace orbanite::app
