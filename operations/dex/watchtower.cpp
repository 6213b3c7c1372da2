#include "operations/dex/watchtower.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "operations/common/node_endpoints.h"
#include "operations/pipeline/marker_address.h"
#include "wallet/chain/output_memo.h"
#include "operations/dex/dex_tasks.h"
#include "operations/dex/watchtower_texts.h"
#include "primitives/common/encoding.h"
#include "primitives/common/hash.h"
#include "primitives/json/reader.h"
#include "primitives/json/writer.h"
#include "primitives/lattice/lattice.h"
#include "wallet/chain/block_cache.h"
#include "wallet/chain/output_open.h"
#include "wallet/files/active_swaps_file.h"
#include "wallet/files/active_wallet.h"
#include "wallet/files/atomic_file.h"
#include "wallet/files/wallet_paths.h"
#include "wallet/net/console_line.h"
#include "wallet/status/status_text.h"

namespace orbanite::ops {
namespace {

namespace texts = watchtower_texts;

constexpr std::size_t kShownCharacters = 10;

// The pattern with its "{}" replaced by `value`.
std::string fill(std::string_view pattern, std::string_view value) {
  // The pattern must contain "{}". Only its first pair is replaced, and a "{}" inside the value
  // stays as it is, since the value is appended and not searched.
  const std::size_t at = pattern.find("{}");
  std::string out(pattern.substr(0, at));
  out += value;
  out += pattern.substr(at + 2);
  return out;
}

// The first characters of a node's text as a console line may show them:
// never a whole hash or secret, never a control character.
std::string shown_start(std::string_view text) {
  // The mark takes several bytes in UTF-8, so its byte size, not one character, comes off the end.
  // Text short enough to carry no mark is left whole.
  constexpr std::string_view kCutMark = "…";
  std::string shown = console_excerpt(text, kShownCharacters);
  if (shown.ends_with(kCutMark)) shown.resize(shown.size() - kCutMark.size());
  return shown;
}

// The result is dropped because a message nobody receives must not stop the pass: the claims still
// have to go out.
void send(const UiSender& sender, UiMessage message) { (void)sender.send(std::move(message)); }

// A failed request and a body that is not JSON both become nullopt. A caller that wants the
// request's error text must test the answer itself first, as settle_as_seller does with its second
// request for the secret.
std::optional<json::Value> parse_answer(const Result<std::string>& answer) {
  if (!answer) return std::nullopt;
  auto value = json::parse(*answer);
  if (!value) return std::nullopt;
  return std::move(value).value();
}

// No answer, a missing member and a member that is not the boolean true all count as false, so an
// unclear answer leads to no claim.
bool member_is_true(const std::optional<json::Value>& value, std::string_view name) {
  if (!value) return false;
  const json::Value* member = value->find(name);
  return member != nullptr && member->get_bool() == true;
}

// A missing member, one that is not text and an empty text look the same to the caller: all give
// "".
std::string member_text(const json::Value& value, std::string_view name) {
  const json::Value* member = value.find(name);
  const auto text = member != nullptr ? member->get_text() : std::nullopt;
  return text ? std::string(*text) : std::string();
}

std::string sha256_hex(ByteView bytes) { return hex_encode(sha256(bytes)); }

// The hash covers the decoded bytes, not the hex characters. Text that does not decode still
// yields a hash here, whereas secret_matches_hash refuses it.
std::string secret_bytes_hash(std::string_view secret) {
  const auto bytes = hex_decode_secret(secret);
  return bytes ? sha256_hex(bytes->view()) : sha256_hex({});
}

// A failed request or an unreadable list gives an empty book without a console line, and the pass
// goes on to the swaps.
std::vector<Order> order_book() {
  const auto answer = call_node(node_endpoints::pool());
  if (!answer) return {};
  auto orders = read_order_list(*answer);
  return orders ? std::move(orders).value() : std::vector<Order>{};
}

// Filtering happens before the merge, so the node's answer adds only this wallet's swaps to the
// shared cache. Just the failed request prints a line; an empty body or an unreadable list quietly
// means no swaps.
std::vector<SwapContract> listed_swaps(const WalletKeys& keys) {
  const auto answer = call_node(node_endpoints::swaps());
  if (!answer) {
    print_console_line(fill(texts::kSwapsFailedLine, console_excerpt(answer.error())));
    return {};
  }
  if (answer->empty()) return {};
  auto swaps = read_swap_list(*answer);
  if (!swaps) return {};
  return swaps_for_addresses(*swaps, keys.btc_address, keys.orba_address);
}

// A file that cannot be read, or whose list cannot, counts as an empty cache: the merge then rests
// on the node's list alone.
std::vector<SwapContract> cached_swaps(const std::filesystem::path& path) {
  const FileContent text = read_whole_file(path, kMaxSwapFileBytes);
  if (!text) return {};
  auto swaps = read_swap_list(*text);
  return swaps ? std::move(swaps).value() : std::vector<SwapContract>{};
}

// One pass's state: what it was given and the chain view, synced once, when
// a buyer's claim first needs it.
class Pass {
 public:
  // The wallet's name is copied at construction, so switching the active wallet during the pass
  // does not change which chain is synced.
  Pass(const WalletKeys& keys, const SwapSecrets& secrets, const UiSender& sender)
      : keys_(keys), secrets_(secrets), sender_(sender), wallet_(get_active_wallet()) {}

  void settle_as_buyer(const SwapContract& swap, const HtlcHash& hash);
  void settle_as_seller(const SwapContract& swap, const HtlcHash& hash);
  // The wallet's chain and the node's height, synced once a pass; its error
  // when it cannot be.
  const Result<SyncedChain>& chain() {
    if (!chain_) chain_.emplace(sync_chain(wallet_));
    return *chain_;
  }

 private:
  // Whether the wallet's own chain holds the seller's lock of at least the
  // swap's flames; reports and gives false otherwise.
  bool lock_is_on_own_chain(const SwapContract& swap);
  void fail_buyer(std::string_view text) {
    send(sender_, UiMessage::Failure{std::string(texts::kClaimFailedPrefix) + std::string(text)});
  }
  void fail_seller(std::string_view text) {
    send(sender_, UiMessage::Failure{std::string(texts::kBtcClaimFailedPrefix) + std::string(text)});
  }

  const WalletKeys& keys_;
  const SwapSecrets& secrets_;
  const UiSender& sender_;
  const std::string wallet_;
  std::optional<Result<SyncedChain>> chain_;
};

bool Pass::lock_is_on_own_chain(const SwapContract& swap) {
  const Result<SyncedChain>& synced = chain();
  if (!synced.ok()) {
    fail_buyer(fill(texts::kChainUnavailable, synced.error()));
    return false;
  }
  const ChainView& view = synced->view;
  const std::uint64_t height = std::max(synced->node_height, view.highest_l1_height());
  const auto secret_key = hex_decode_secret(keys_.kyber_secret_hex);
  const SellerLock state = secret_key ? seller_lock_state(view, height, swap.htlc_hash, swap.orba_amount_flames,
                                                          secret_key->view())
                                      : SellerLock::missing;
  switch (state) {
    case SellerLock::claimable:
      return true;
    case SellerLock::refunded:
      print_console_line(fill(texts::kLockRefundedLine, shown_start(swap.htlc_hash)));
      fail_buyer(texts::kLockRefunded);
      return false;
    case SellerLock::expiring:
      print_console_line(fill(texts::kLockExpiringLine, shown_start(swap.htlc_hash)));
      fail_buyer(texts::kLockExpiring);
      return false;
    case SellerLock::missing:
      break;
  }
  print_console_line(fill(texts::kLockNotOnChainLine, shown_start(swap.htlc_hash)));
  fail_buyer(texts::kLockNotOnChain);
  return false;
}

void Pass::settle_as_buyer(const SwapContract& swap, const HtlcHash& hash) {
  // A failed request or a body that is not JSON: no lock.
  if (!member_is_true(parse_answer(call_node(node_endpoints::htlc_lock_exists(hash))), "exists")) return;
  print_console_line(fill(texts::kLockDetectedLine, shown_start(swap.htlc_hash)));

  const auto secret = secrets_.find(swap.htlc_hash);
  if (secret == secrets_.end()) {
    print_console_line(texts::kSecretMissingLine);
    send(sender_, UiMessage::Failure{std::string(texts::kSecretMissing)});
    return;
  }
  // Claiming reveals the secret: only against a lock the wallet sees itself.
  if (!lock_is_on_own_chain(swap)) return;

  print_console_line(texts::kSecretFoundLine);
  send(sender_, UiMessage::Success{std::string(texts::kClaimStarted)});
  Transaction claim = htlc_claim_transaction(swap, secret->second.view());
  json::Writer claim_text(json::kHoldsSecrets);
  claim.to_json(claim_text);
  SecretString body;
  body.mutable_str() = std::move(claim_text).finish();
  if (auto* kind = std::get_if<HTLCClaim>(&claim.tx_type)) secure_wipe(kind->secret.data(), kind->secret.size());
  const auto answer = call_node(node_endpoints::htlc_claim(), body.view());
  if (answer) {
    forget_active_swap(swap.htlc_hash);
    send(sender_, UiMessage::SwapCompleted{swap.htlc_hash});
    return;
  }
  print_console_line(fill(texts::kClaimRejectedLine, console_excerpt(answer.error())));
  fail_buyer(answer.error());
}

// Asks for the secret twice. The first answer only decides whether there is anything to do, so its
// failure is silent; the second supplies the secret that is used, and its failure is reported
// because the interface has by then been told that a claim started.
void Pass::settle_as_seller(const SwapContract& swap, const HtlcHash& hash) {
  const auto first = parse_answer(call_node(node_endpoints::htlc_secret(hash)));
  if (!member_is_true(first, "success")) return;
  print_console_line(fill(texts::kSecretRevealedLine, shown_start(member_text(*first, "secret"))));
  send(sender_, UiMessage::Success{std::string(texts::kBtcClaimStarted)});

  const auto again = call_node(node_endpoints::htlc_secret(hash));
  if (!again) {
    fail_seller(again.error());
    return;
  }
  const auto second = parse_answer(again);
  if (!member_is_true(second, "success")) {
    fail_seller(texts::kSecretNotRevealed);
    return;
  }
  const std::string secret = member_text(*second, "secret");
  // A secret that does not open the buyer's BTC lock would only be refused
  // there; it is not broadcast.
  if (!secret_matches_hash(secret, swap.htlc_hash)) {
    print_console_line(fill(texts::kSecretMismatchLine, shown_start(swap.htlc_hash)));
    fail_seller(texts::kSecretMismatch);
    return;
  }

  json::Writer body;
  body.begin_object();
  body.key("raw_tx");
  body.string(bitcoin_claim_text(swap.htlc_hash, secret));
  body.end_object();
  const auto broadcast = call_node(node_endpoints::btc_broadcast(), std::move(body).finish());
  if (!broadcast) {
    fail_seller(std::string(texts::kBroadcastFailedPrefix) + broadcast.error());
    return;
  }
  // The node answers every broadcast with 2xx and says in `success` whether
  // its Bitcoin peers took it.
  const auto answer = parse_answer(broadcast);
  // A body that is not JSON lands here too, hence the test of answer before its "error" is read.
  // An answer of {"success":false} alone gives "Erreur Watchtower BTC: Erreur broadcast BTC :
  // Rejeté".
  if (!member_is_true(answer, "success")) {
    std::string reason = answer ? member_text(*answer, "error") : std::string();
    if (reason.empty()) reason = texts::kBroadcastRejected;
    fail_seller(std::string(texts::kBroadcastFailedPrefix) + reason);
    return;
  }
  forget_active_swap(swap.htlc_hash);
  send(sender_, UiMessage::SwapCompleted{swap.htlc_hash});
}

}  // namespace

std::filesystem::path swap_cache_path() {
  auto path = active_swaps_cache_path();
  if (path) return std::move(path).value();
  return std::filesystem::path(kActiveSwapsFileName);
}

std::vector<SwapContract> merge_swaps(const std::vector<SwapContract>& cached,
                                      const std::vector<SwapContract>& listed) {
  // Keys and pointers refer into the two input vectors, so no swap is copied until the final order
  // is known. The second loop overwrites the first: cached A, B and listed B, C give A, the listed
  // B, then C. Within one list the last of two equal hashes wins.
  std::map<std::string_view, const SwapContract*> by_hash;
  for (const SwapContract& swap : cached) by_hash[swap.htlc_hash] = &swap;
  for (const SwapContract& swap : listed) by_hash[swap.htlc_hash] = &swap;
  std::vector<SwapContract> merged;
  merged.reserve(by_hash.size());
  for (const auto& [hash, swap] : by_hash) merged.push_back(*swap);
  return merged;
}

Transaction htlc_claim_transaction(const SwapContract& swap, std::string_view secret) {
  TransactionOutput output;
  output.stealth_address = swap.buyer_orba_address;
  output.kyber_capsule = std::string(kHtlcClaimMarker.text);
  // The amount stands in the clear as decimal flames: 2500 flames become "2500".
  output.aes_vault = std::to_string(swap.orba_amount_flames);
  const lattice::LweVector zero_blinding(lattice::kLweDimension, 0);
  output.lattice_commitment.t_vector = lattice::lwe_commit(swap.orba_amount_flames, zero_blinding);

  Transaction claim;
  claim.tx_type = HTLCClaim{std::string(secret)};
  claim.outputs.push_back(std::move(output));
  claim.fee = 0;
  claim.wots_signature = std::nullopt;
  // No WOTS key signs the claim; this field carries the secret's hash instead. For a secret that
  // passes secret_matches_hash it equals the swap's htlc_hash.
  claim.public_key = secret_bytes_hash(secret);
  return claim;
}

std::string bitcoin_claim_text(std::string_view htlc_hash, std::string_view secret) {
  std::string text = "02000000000101";
  text += htlc_hash;
  text.append(64, '0');
  text += "ffffffff";
  text += secret;
  text += "00000000";
  return text;
}

bool secret_matches_hash(std::string_view secret, std::string_view htlc_hash) {
  const auto bytes = hex_decode_secret(secret);
  return bytes.has_value() && sha256_hex(bytes->view()) == htlc_hash;
}

namespace {

// The entry's transaction kind `kind` ("HTLCLock", "HTLCRefund"), if it is one.
const json::Value* htlc_member(const BlockEntry& entry, std::string_view kind) {
  if (!entry.transaction_reads()) return nullptr;
  const json::Value* transaction = entry.json().find("transaction");
  const json::Value* type = transaction ? transaction->find("tx_type") : nullptr;
  return type ? type->find(kind) : nullptr;
}

std::optional<std::string_view> member_hash(const json::Value* htlc) {
  const json::Value* hash = htlc ? htlc->find("hash") : nullptr;
  return hash ? hash->get_text() : std::nullopt;
}

// The hash of the entry's HTLCLock, if it is one.
std::optional<std::string_view> htlc_lock_hash(const BlockEntry& entry) {
  return member_hash(htlc_member(entry, "HTLCLock"));
}

// The flames of the lock's htlc_orba_ outputs that open with `secret_key`.
std::uint64_t flames_of_lock(const BlockEntry& entry, ByteView secret_key) {
  std::uint64_t sum = 0;
  std::vector<const OutputView*> locked;
  for (const OutputView& output : entry.outputs())
    if (output.stealth_address.starts_with(kHtlcPrefix)) locked.push_back(&output);
  // Opened together, so that several outputs share the batched KEM test.
  std::vector<std::optional<std::string>> payloads(locked.size());
  open_sealed_outputs(locked, secret_key, payloads);
  for (std::size_t i = 0; i < locked.size(); ++i) {
    std::optional<std::string>& payload = payloads[i];
    if (!payload) continue;
    // An amount its commitment does not back is not locked to anyone.
    const auto amount =
        payload_backed(entry, *locked[i], *payload) ? payload_amount(*payload) : std::nullopt;
    secure_wipe(payload->data(), payload->size());
    if (!amount) continue;
    sum = *amount > std::numeric_limits<std::uint64_t>::max() - sum ? std::numeric_limits<std::uint64_t>::max()
                                                                     : sum + *amount;
  }
  return sum;
}

}  // namespace

SellerLock seller_lock_state(const ChainView& view, std::uint64_t chain_height, std::string_view htlc_hash,
                             std::uint64_t flames, ByteView secret_key) {
  bool refunded = false, whole = false, ahead = false;
  view.for_each([&](const BlockEntry& entry) {
    if (refunded) return;
    if (member_hash(htlc_member(entry, "HTLCRefund")) == htlc_hash) {
      refunded = true;
      return;
    }
    const json::Value* lock = htlc_member(entry, "HTLCLock");
    if (member_hash(lock) != htlc_hash) return;
    const std::uint64_t locked = flames_of_lock(entry, secret_key);
    if (locked == 0 || locked < flames) return;
    whole = true;
    // A timeout that does not read as a block number is no timeout to trust.
    const json::Value* timeout_member = lock->find("timeout_block");
    const auto timeout = timeout_member ? timeout_member->get_u64() : std::nullopt;
    if (timeout && *timeout > chain_height && *timeout - chain_height > kClaimTimeoutMarginBlocks) ahead = true;
  });
  if (refunded) return SellerLock::refunded;
  if (!whole) return SellerLock::missing;
  return ahead ? SellerLock::claimable : SellerLock::expiring;
}

std::set<std::string> hashes_locked_on_chain(const ChainView& view, const std::set<std::string>& hashes) {
  std::set<std::string> found;
  if (hashes.empty()) return found;
  view.for_each([&](const BlockEntry& entry) {
    const auto hash = htlc_lock_hash(entry);
    if (hash && hashes.contains(std::string(*hash))) found.emplace(*hash);
  });
  return found;
}

void swap_watchtower_task(const WalletKeys& keys, const std::set<std::string>& completed_swaps,
                          const SwapSecrets& swap_secrets, UiSender sender, GuiContext gui) {
  Pass pass(keys, swap_secrets, sender);  // takes the wallet's name first
  std::vector<Order> orders = order_book();
  const std::vector<SwapContract> listed = listed_swaps(keys);

  // The file keeps every wallet's swaps; this wallet acts on and shows its own.
  const std::filesystem::path cache_path = swap_cache_path();
  const std::vector<SwapContract> merged = merge_swaps(cached_swaps(cache_path), listed);
  if (!merged.empty()) (void)write_file_atomically(cache_path, std::string_view(write_swap_list(merged)));
  std::vector<SwapContract> mine = swaps_for_addresses(merged, keys.btc_address, keys.orba_address);

  std::set<std::string> sales;
  for (const SwapContract& swap : mine) {
    if (completed_swaps.contains(swap.htlc_hash)) continue;
    // The hash goes into request paths: only in its own form.
    const auto hash = HtlcHash::from_text(swap.htlc_hash);
    if (!hash) {
      print_console_line(fill(texts::kBadHashLine, shown_start(swap.htlc_hash)));
      continue;
    }
    // Each side only where the swap names this wallet for it: a swap kept
    // for its BTC address alone makes the wallet no seller.
    if (swap.buyer_orba_address == keys.orba_address) {
      pass.settle_as_buyer(swap, *hash);
    } else if (swap.seller_orba_address == keys.orba_address) {
      sales.insert(swap.htlc_hash);
      pass.settle_as_seller(swap, *hash);
    }
  }
  // A sale's lock made in an earlier session shows on the chain only: its
  // button stays disabled. Without a synced chain the session's own record
  // is all there is.
  std::set<std::string> locked;
  if (!sales.empty()) {
    if (const Result<SyncedChain>& synced = pass.chain(); synced.ok())
      locked = hashes_locked_on_chain(synced->view, sales);
  }

  send(sender, UiMessage::DexLoaded{std::move(orders), std::move(mine), std::move(locked)});
  set_status_text("");
  gui.request_repaint();
}

}  // namespace orbanite::ops
