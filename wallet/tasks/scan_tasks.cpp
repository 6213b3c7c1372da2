/*
 * Gathers chain data and node figures, hands the chain views to the scan passes and sends the
 * results to the interface as messages. The request helpers turn a missing or unreadable answer
 * into a fallback value, so one dead source does not stop the rest of a refresh. Every task sends
 * its last message before it calls `finish`, which clears the shared status line and requests the
 * repaint.
 */
#include "wallet/tasks/scan_tasks.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "primitives/common/amount.h"
#include "primitives/json/reader.h"
#include "wallet/chain/block_cache.h"
#include "wallet/chain/output_open.h"
#include "wallet/files/active_wallet.h"
#include "wallet/net/console_line.h"
#include "wallet/net/http_client.h"
#include "wallet/net/node_request.h"
#include "wallet/net/settings.h"
#include "wallet/status/status_text.h"

namespace orbanite {
namespace {

constexpr double kFlamesPerOrba = 1e9;
// Cannot be mistaken for a real price, since `is_price` accepts only figures above 0.
constexpr double kNoPrice = -1.0;
constexpr std::string_view kDecryptingText = "🔐 Déchiffrement quantique de vos fonds...";

// The result is dropped on purpose: a task whose message cannot be delivered still runs on to
// `finish`.
void send(const UiSender& sender, UiMessage message) { (void)sender.send(std::move(message)); }

// Call it after the last `send`, so that the frame it asks for can already find the message in the
// channel.
void finish(const GuiContext& gui) {
  set_status_text("");
  gui.request_repaint();
}

// Discards the parser's error text. `node_info` calls the parser directly because it prints that
// text.
std::optional<json::Value> parse_json(std::string_view text) {
  auto value = json::parse(text);
  if (!value) return std::nullopt;
  return std::move(value).value();
}

// Null both when the body did not parse and when the name is absent, so callers need one check.
// The pointer leads into `value`, which must outlive it.
const json::Value* member(const std::optional<json::Value>& value, std::string_view name) {
  return value ? value->find(name) : nullptr;
}

// A decimal number written as text ("97000.5"); an optional sign, the
// special words of the number parser (inf, nan) included.
std::optional<double> parse_decimal_text(std::string_view text) {
  // `from_chars` does not accept a leading plus sign, so "+5" is read as "5".
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  double number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // The whole text must be used up: "97000.5 USD" stops at the space and is refused. `from_chars`
  // ignores the locale, so the decimal sign is a point everywhere.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

// Takes the price as a JSON number or as text. 0 stands for no usable price, which is what signed
// numbers, unreadable text and other kinds give.
std::uint64_t last_price_sats_of(const json::Value& value) {
  switch (value.kind()) {
    case json::Kind::Unsigned:
      return value.unsigned_number();
    case json::Kind::Signed:
      return 0;
    case json::Kind::Double:
      return saturating_u64(value.double_number());
    case json::Kind::String:
      return parse_amount_text(value.text()).value_or(0);
    default:
      return 0;
  }
}

// Stops the inf and nan that `parse_decimal_text` lets through. It also judges the previous price,
// whose default of 0 thus counts as none.
bool is_price(double usd) { return std::isfinite(usd) && usd > 0; }

// The ticker's price; nothing when it cannot be read or is no price (not
// finite, or not above 0).
std::optional<double> ticker_btc_price_usd() {
  const HttpClient client = build_http_client(net_settings().refresh_timeout);
  auto response = client.get(price_ticker_url());
  if (!response) return std::nullopt;
  const auto body = parse_json(response->body);
  const json::Value* price = member(body, "price");
  // The ticker must give its price as a JSON string; a bare number counts as unreadable.
  if (!price || !price->is_string()) return std::nullopt;
  const auto usd = parse_decimal_text(price->text());
  if (!usd || !is_price(*usd)) return std::nullopt;
  return usd;
}

// No answer, or one that is not JSON, keeps the previous balance. A readable answer whose balance
// is missing or not a number gives 0.
double btc_balance_sats(const WalletKeys& keys, double previous) {
  auto answer = node_request("GET", "/btc/balance?address=" + keys.btc_address);
  if (!answer) return previous;
  const auto body = parse_json(*answer);
  if (!body) return previous;
  const json::Value* balance = body->find("balance");
  if (!balance) return 0.0;
  return balance->get_f64().value_or(0.0);
}

// Takes no previous value, so here a failed request also shows as 0. The answer is in flames:
// 2500000000 becomes 2.5.
double ons_balance(const WalletKeys& keys) {
  const HttpClient client = build_http_client(net_settings().refresh_timeout);
  auto response = client.get(ons_balance_url(keys.orba_address));
  if (!response) return 0.0;
  const auto body = parse_json(response->body);
  const json::Value* balance = member(body, "balance");
  if (!balance) return 0.0;
  const auto flames = balance->get_u64();
  return flames ? static_cast<double>(*flames) / kFlamesPerOrba : 0.0;
}

// Zero doubles as unknown: it stays when the request fails or a field is missing.
struct NodeInfo {
  std::uint64_t last_price_sats = 0;
  std::uint64_t blocks = 0;
};

NodeInfo node_info() {
  NodeInfo info;
  auto answer = node_request("GET", "/info");
  if (!answer) return info;
  auto parsed = json::parse(*answer);
  if (!parsed) {
    print_console_line("❌ [JSON ERROR INFO] " + console_excerpt(parsed.error()) + " | Data: " +
                       console_excerpt(*answer));
    return info;
  }
  // The two fields are read independently, so a missing price does not cost the block count.
  if (const json::Value* price = parsed->find("last_price_sats")) info.last_price_sats = last_price_sats_of(*price);
  if (const json::Value* blocks = parsed->find("blocks")) info.blocks = blocks->get_u64().value_or(0);
  return info;
}

std::uint64_t supply() {
  auto answer = node_request("GET", "/supply");
  if (!answer) return 0;
  const auto body = parse_json(*answer);
  // The body itself is the number, not an object with a named field.
  return body ? body->get_u64().value_or(0) : 0;
}

std::uint64_t jackpot() {
  auto answer = node_request("GET", "/jackpot");
  if (!answer) return 0;
  const auto body = parse_json(*answer);
  if (!body) return 0;
  // Accepts a pair or a bare number: [500, 12] and 500 both give 500. A pair whose first element
  // is not an unsigned number falls through to the last line.
  if (body->is_array() && body->size() == 2) {
    if (auto first = (*body)[0].get_u64()) return *first;
  }
  return body->get_u64().value_or(0);
}

}  // namespace

void refresh_wallet_task(const WalletKeys& keys, UiSender sender, GuiContext gui, PreviousBalances previous) {
  const std::string wallet = get_active_wallet();
  UiMessage::WalletRefreshed figures;
  // Without the node the wallet's outputs are unknown, not absent: the
  // dashboard keeps the balances it showed.
  figures.l1_balance = previous.l1_balance;
  figures.l2_balance = previous.l2_balance;
  // On failure the balances preset above stay as they are, and the sources below are still asked.
  if (auto synced = sync_chain(wallet)) {
    set_status_text(kDecryptingText);
    const WalletBalances sums = balances_from_chain(wallet, synced->view, synced->node_height, keys);
    figures.l1_balance = static_cast<double>(sums.l1_flames) / kFlamesPerOrba;
    figures.l2_balance = static_cast<double>(sums.l2_flames) / kFlamesPerOrba;
  }
  // The last price this session read stands in for a failed ticker; with
  // none there is no price, and no coin price made from it.
  std::optional<double> btc_price = ticker_btc_price_usd();
  // The previous price is checked too, since a session that has not read one yet passes 0.
  if (!btc_price && is_price(previous.btc_price_usd)) btc_price = previous.btc_price_usd;
  figures.btc_price_usd = btc_price.value_or(kNoPrice);
  figures.btc_balance_sats = btc_balance_sats(keys, previous.btc_balance_sats);
  figures.ons_balance = ons_balance(keys);
  const NodeInfo info = node_info();
  // The node quotes the coin in satoshis: 250 with BTC at 100000 USD gives 250 / 1e8 * 100000 =
  // 0.25 USD. Both prices must be known.
  figures.coin_price_usd = info.last_price_sats != 0 && btc_price
                               ? static_cast<double>(info.last_price_sats) / 1e8 * *btc_price
                               : kNoPrice;
  // Comes from the node's info answer, not from the sync, so it is 0 when that request fails even
  // if the balances are fresh.
  figures.chain_height = info.blocks;
  figures.supply = supply();
  figures.jackpot = jackpot();
  // One message carries all the figures, so the dashboard gets none until the last request has
  // ended.
  send(sender, figures);
  finish(gui);
}

void scan_messages_task(const WalletKeys& keys, UiSender sender, GuiContext gui) {
  const std::string wallet = get_active_wallet();
  std::vector<InboxItem> items;
  // Without the node, the messages already in the chain file are still the
  // wallet's: read them there, as the history does.
  auto view = sync_chain_view(wallet);
  if (!view) view = chain_view_from_file(wallet);
  // With neither a sync nor a chain file, `items` stays empty and an empty inbox is still sent.
  if (view) items = inbox_from_chain(wallet, *view, keys);
  send(sender, UiMessage::InboxLoaded{std::move(items)});
  finish(gui);
}

void build_history_task(const WalletKeys& keys, UiSender sender, GuiContext gui) {
  const std::string wallet = get_active_wallet();
  std::vector<HistoryEntry> from_file = history_from_chain_file(wallet, keys);
  // Sent before the sync, so the interface has a list while the network is slow. It is a copy
  // because the failure branch sends the same list again.
  send(sender, UiMessage::HistoryLoaded{from_file});
  auto synced = sync_chain(wallet);
  if (synced) {
    // Maturity is judged here by the node's height, not by the file's highest block, so this list
    // can hold lines the first one lacked.
    send(sender, UiMessage::HistoryLoaded{history_from_blocks(wallet, synced->view, synced->node_height, keys)});
  } else {
    send(sender, UiMessage::Failure{synced.error()});
    send(sender, UiMessage::HistoryLoaded{std::move(from_file)});
  }
  finish(gui);
}

}  // namespace orbanite
