#include "operations/ons/ons_names.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "operations/ons/ons_texts.h"
#include "operations/pipeline/spend_recipes.h"
#include "primitives/common/encoding.h"
#include "primitives/json/reader.h"
#include "primitives/records/transaction.h"
#include "primitives/signing/signing.h"
#include "primitives/wots/wots.h"
#include "wallet/chain/chain.h"
#include "wallet/files/ons_request_file.h"
#include "wallet/net/body_text.h"
#include "wallet/net/http_client.h"
#include "wallet/net/ons_directory.h"
#include "wallet/net/refusal_text.h"
#include "wallet/net/settings.h"
#include "wallet/status/status_text.h"

namespace orbanite::ops {
namespace {

// Key pairs made per batch: enough to keep every core busy, few enough that
// an early match stops the search soon.
constexpr std::uint32_t kKeySearchBatch = 128;

// The defaults stand for fields the answer lacks or that do not read: a zero balance, and an empty
// key, which buy_domain_task takes as an account not yet initialised.
struct OnsAccount {
  std::uint64_t balance = 0;
  std::string authorized_wots_key;
};

// GET {base}/balance/{address}: the body read as JSON whatever the status.
Result<OnsAccount> fetch_ons_account(std::string_view account_address) {
  auto response = http_client().get(ons_balance_url(account_address));
  // A body cut short is treated like no answer at all, so a partial balance or key is never
  // parsed.
  if (!response || !response->body_complete) return fail(std::string(texts::kOnsUnreachable));
  auto parsed = json::parse(decode_body_text(std::move(response->body), response->content_type));
  if (!parsed) return fail(std::string(texts::kOnsJsonError));
  OnsAccount account;
  if (const json::Value* balance = parsed->find("balance")) account.balance = balance->get_u64().value_or(0);
  if (const json::Value* key = parsed->find("authorized_wots_key")) {
    if (auto text = key->get_text()) account.authorized_wots_key = std::string(*text);
  }
  return account;
}

// Whether a transaction of the chain view was signed by `public_key`.
bool signed_on_chain(const ChainView& view, std::string_view public_key) {
  // The walk has no early exit; once a match is found, the remaining entries return at once.
  bool found = false;
  view.for_each([&](const BlockEntry& entry) {
    if (found) return;
    const json::Value* transaction = entry.json().find("transaction");
    const json::Value* signer = transaction ? transaction->find("public_key") : nullptr;
    found = signer && signer->text() == public_key;
  });
  return found;
}

// Two requests that say the same, whatever key they announce next.
bool same_request(const OnsRequest& a, const OnsRequest& b) {
  // next_pubkey and signature are left out on purpose. The new request has neither when it is
  // compared, while the recorded one has both.
  return a.account_address == b.account_address && a.sender_pubkey == b.sender_pubkey && a.action == b.action &&
         a.domain_name == b.domain_name && a.record_data == b.record_data && a.amount == b.amount && a.fee == b.fee;
}

// Whether an earlier purchase announced `public_key` as its next key: that
// purchase burned the key for the name service alone, and it signed nothing.
bool announced_before(const std::vector<OnsRequest>& requests, std::string_view public_key) {
  return std::any_of(requests.begin(), requests.end(),
                     [&](const OnsRequest& request) { return request.next_pubkey == public_key; });
}

// Whether a bridge lock on the chain announced `public_key` for the wallet's
// own L2 account ("{address}|{key}"): the bridge burned that key to name it,
// and it signed nothing. It is how the name service learns the first key.
bool announced_by_bridge(const ChainView& view, std::string_view own_address, std::string_view public_key) {
  std::string receiver(own_address);
  receiver += '|';
  receiver += public_key;
  bool found = false;
  view.for_each([&](const BlockEntry& entry) {
    if (found || !entry.transaction_reads()) return;
    const json::Value* transaction = entry.json().find("transaction");
    const json::Value* type = transaction ? transaction->find("tx_type") : nullptr;
    const json::Value* lock = type ? type->find("L2BridgeLock") : nullptr;
    const json::Value* announced = lock ? lock->find("l2_receiver_pubkey") : nullptr;
    found = announced && announced->get_text() == std::string_view(receiver);
  });
  return found;
}

// POST {base}/send; acceptance is any 2xx status.
Outcome post_request(const OnsRequest& request, std::optional<std::uint32_t> next_index) {
  set_status_text(texts::kOnsSigning);
  HttpRequest post;
  post.method = HttpMethod::Post;
  post.url = ons_send_url();
  post.headers = {{"Content-Type", "application/json"}};
  post.body = request.to_json();
  auto response = http_client().send(post);
  if (!response) return Outcome::failure(std::string(texts::kOnsNetworkError) + response.error(), next_index);
  if (response->status < 200 || response->status > 299) {
    std::string body =
        response->body_complete ? decode_body_text(std::move(response->body), response->content_type) : std::string();
    return Outcome::failure(refusal_text(texts::kOnsRefused, body, response->status), next_index);
  }
  return Outcome::success(std::string(texts::kOnsBoughtBefore) + request.domain_name +
                              std::string(texts::kOnsBoughtAfter),
                          next_index);
}

// The key is behind a request whose post may have reached the sequencer:
// only that very request, signature and all, may go out again.
Outcome send_earlier(const OnsRequest& earlier, const OnsRequest& request, std::optional<std::uint32_t> next_index) {
  if (!same_request(earlier, request)) {
    return Outcome::failure(std::string(texts::kOnsKeySignedOtherBefore) + earlier.domain_name +
                                std::string(texts::kOnsKeySignedOtherAfter),
                            next_index);
  }
  return post_request(earlier, next_index);
}

}  // namespace

std::string check_domain(std::string_view name, std::string_view own_address) {
  const OnsLookup found = lookup_ons_domain(name);
  // Only a found name goes on to the ownership test, which looks for the wallet's address anywhere
  // in the record's text.
  switch (found.state) {
    case OnsLookup::State::kNotRegistered:
      return std::string(texts::kDomainFree);
    case OnsLookup::State::kDirectoryUnavailable:
      return std::string(texts::kDirectoryUnavailable);
    case OnsLookup::State::kFound:
      break;
  }
  // The empty text is inside every text: a locked wallet owns nothing.
  if (!own_address.empty() && found.data_text.find(own_address) != std::string::npos)
    return std::string(texts::kDomainMine);
  return std::string(texts::kDomainTaken);
}

// The serial goes back unchanged with the answer, so the receiver can match it to the check that
// asked.
void check_domain_task(std::string name, std::string own_address, std::uint64_t serial, const UiSender& ui_sender) {
  (void)ui_sender.send(UiMessage::DomainChecked{check_domain(name, own_address), serial});
}

std::optional<std::uint32_t> find_authorized_key(ByteView seed, std::string_view authorized_key,
                                                 std::uint32_t count) {
  // The step is cut to what is left, so first lands exactly on count and cannot wrap. A count of
  // 300 gives batches at 0, 128 and 256, the last of 44 keys.
  for (std::uint32_t first = 0; first < count; first += std::min(kKeySearchBatch, count - first)) {
    const std::uint32_t batch = std::min(kKeySearchBatch, count - first);
    const std::vector<WotsKeypair> pairs = wots_keygen_from_seed_batch(seed, first, batch);
    for (std::uint32_t k = 0; k < batch; ++k)
      if (pairs[k].public_key == authorized_key) return first + k;
  }
  return std::nullopt;
}

Outcome buy_domain_task(DomainPurchase purchase) {
  const SpendingWallet& wallet = purchase.wallet;
  set_status_text(texts::kOnsSyncing);
  auto account = fetch_ons_account(wallet.orba_address);
  if (!account) return Outcome::failure(account.error());
  if (account->balance < purchase.fee) {
    return Outcome::failure(std::string(texts::kOnsShortBefore) + std::to_string(account->balance) +
                            std::string(texts::kOnsShortAfter));
  }
  if (account->authorized_wots_key.empty()) return Outcome::failure(std::string(texts::kOnsNotInitialised));

  set_status_text(texts::kOnsKeySearch);
  auto master_seed = hex_decode_secret(wallet.master_seed_hex.view());
  if (!master_seed || master_seed->size() < 32) return Outcome::failure(std::string(texts::kOnsBadSeed));
  const ByteView seed = master_seed->view().first(32);
  const auto index = find_authorized_key(seed, account->authorized_wots_key);
  if (!index) return Outcome::failure(std::string(texts::kOnsKeyNotFound));

  // From here to the post the wallet's keys are this purchase's alone.
  auto opening = open_spend(wallet);
  if (!opening) return Outcome::failure(std::string(texts::kOnsChainUnverified) + opening.error());
  if (signed_on_chain(opening->chain.view, account->authorized_wots_key))
    return Outcome::failure(std::string(texts::kOnsKeySignedOnChain));
  auto signed_before = load_signed_ons_requests(wallet.wallet_name);
  if (!signed_before) return Outcome::failure(signed_before.error());

  OnsRequest request;
  request.account_address = wallet.orba_address;
  request.sender_pubkey = account->authorized_wots_key;
  request.action = OnsAction::Register;
  request.domain_name = purchase.domain_name;
  request.record_data = purchase.record_data;
  request.amount = 0;
  request.fee = purchase.fee;

  if (auto earlier = signed_ons_request_by(*signed_before, request.sender_pubkey))
    return send_earlier(*earlier, request, std::nullopt);

  // Both keys burned before anything is signed: the index file moves past
  // them and every later spend passes over them.
  SpendLock& lock = opening->lock;
  WalletCache& cache = opening->cache;
  auto signing = lock.burn_key_at(*master_seed, *index, cache);
  if (!signing) return Outcome::failure(signing.error());
  // A key some other spend burned may have signed already, its transaction
  // perhaps still waiting for a block.
  if (signing->seen_used && !announced_before(*signed_before, request.sender_pubkey) &&
      !announced_by_bridge(opening->chain.view, wallet.orba_address, request.sender_pubkey))
    return Outcome::failure(std::string(texts::kOnsKeyUsedByWallet), signing->next_index());
  auto next = lock.burn_next_key(*master_seed, std::max(*index + 1, wallet.held_wots_index), cache);
  if (!next) return Outcome::failure(next.error(), signing->next_index());
  const std::uint32_t next_index = next->next_index();

  request.next_pubkey = next->keypair.public_key;
  const Sha512Digest digest = l2_record_digest(request);
  request.signature = sign_digest(signing->keypair, digest).to_json();
  // Recorded before it leaves: a later purchase then knows what this key signed.
  auto recorded = record_signed_ons_request(wallet.wallet_name, request);
  if (!recorded) return Outcome::failure(recorded.error(), next_index);
  // A purchase in another process recorded a request of this key meanwhile:
  // this signature never leaves.
  if (*recorded) return send_earlier(**recorded, request, next_index);
  return post_request(request, next_index);
}

}  // namespace orbanite::ops
