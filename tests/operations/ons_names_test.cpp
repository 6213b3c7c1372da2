// The name check and the name purchase against the loopback name service:
// the exact request, its signature, the two keys burned before the post and
// the refusals that keep a one-time key to one digest.
#include "operations/ons/ons_names.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "operations/ons/ons_texts.h"
#include "primitives/common/encoding.h"
#include "primitives/json/reader.h"
#include "primitives/signing/signing.h"
#include "tests/operations/spend_fixture.h"
#include "tests/support/fake_remote.h"
#include "tests/support/output_sealer.h"
#include "tests/support/temp_data_dir.h"
#include "tests/support/wots_verifier.h"
#include "wallet/files/ons_request_file.h"
#include "wallet/files/wallet_cache_file.h"
#include "wallet/files/wots_index_file.h"
#include "wallet/net/ons_directory.h"

namespace orbanite::ops {
namespace {

using testing::FakeAnswer;
using testing::RecordedRequest;

class OnsNamesTest : public testing::SpendTest {
 protected:
  // The base fixture has to run first because the seed is decoded from the keys it prepares. The
  // chain starts with no transactions, so no key counts as seen on it until a test serves one.
  void SetUp() override {
    SpendTest::SetUp();
    seed = std::move(*hex_decode_secret(keys.master_seed_hex));
    serve_transactions({});
    remote.on_sequencer("POST", "/send", [this](const RecordedRequest& request) {
      // What the wallet had recorded by the time the request arrived.
      auto journal = load_signed_ons_requests("Principal");
      // The posts and the snapshots are shared between the request handler and the test body, so
      // both sides take this mutex before touching them.
      std::lock_guard<std::mutex> guard(mutex);
      posts.push_back(request);
      // A journal that cannot be read counts as 0 requests, so it fails the expected count instead
      // of passing unnoticed.
      at_post.push_back(AtPost{load_wots_index("Principal", 0), load_wallet_cache("Principal"),
                               journal ? journal->size() : 0});
      // The answer is looked up when the post arrives, so a test can change it between two
      // purchases without registering the handler again.
      return send_answer;
    });
  }

  // Derives the public key the way the wallet does, from the first 32 bytes of the seed. Tests use
  // it to name the authorised key and to recognise which index signed.
  std::string key(std::uint32_t index) const { return wots_keygen_from_seed(seed.view().first(32), index).public_key; }

  void account(std::string body, int status = 200) {
    remote.on_sequencer("GET", "/balance/" + keys.orba_address, FakeAnswer{status, std::move(body)});
  }
  // Sets the account up so that the wallet must find which of its own indexes gives this public
  // key: the answer names the key, never the index. The default balance is well above the usual
  // fee of 1500.
  void account_with_key(std::uint32_t index, std::uint64_t balance = 1'000'000) {
    account(R"({"balance":)" + std::to_string(balance) + R"(,"authorized_wots_key":")" + key(index) + R"("})");
  }

  // The held index stands for what the running wallet believes to be its next free key. It may lag
  // behind the index file, and the tests use it to set the two apart.
  Outcome buy(std::string domain = "alice.orba", std::uint64_t fee = 1500, std::uint32_t held = 0) {
    return buy_domain_task(DomainPurchase{std::move(domain), keys.orba_address, fee, wallet(held)});
  }

  std::vector<RecordedRequest> name_posts() {
    // A copy is returned under the lock, so callers can go through it while the handler stays free
    // to add posts.
    std::lock_guard<std::mutex> guard(mutex);
    return posts;
  }

  // The posted body read back member by member.
  static OnsRequest read_request(const std::string& body) {
    auto value = json::parse(body);
    EXPECT_TRUE(value.ok()) << body.substr(0, 200);
    OnsRequest request;
    // A body that does not parse has already failed the test; the empty request returned here
    // avoids reading members that do not exist.
    if (!value) return request;
    auto text = [&](const char* name) { return std::string(value->find(name)->text()); };
    request.account_address = text("account_address");
    request.sender_pubkey = text("sender_pubkey");
    request.next_pubkey = text("next_pubkey");
    // The action is checked here and not copied into the request, so the member-by-member
    // comparisons in the tests do not cover it.
    EXPECT_EQ(text("action"), "Register");
    request.domain_name = text("domain_name");
    request.record_data = text("record_data");
    request.amount = *value->find("amount")->get_u64();
    request.fee = *value->find("fee")->get_u64();
    request.signature = text("signature");
    return request;
  }

  bool signature_verifies(const OnsRequest& request) {
    auto signature = WotsSignature::from_json(request.signature);
    if (!signature) return false;
    OnsRequest unsigned_copy = request;
    // The digest must be computed with the signature field empty, as it was when the key signed;
    // the text of the signature cannot be part of what it signs.
    unsigned_copy.signature.clear();
    return orbanite::testing::wots_signature_verifies(signature->chains, request.sender_pubkey,
                                            l2_record_digest(unsigned_copy));
  }

  // Decoded once at set-up and kept apart from the wallet's hex text, so key() still gives the
  // right keys after a test damages that text.
  SecretBytes seed;
  std::mutex mutex;
  std::vector<RecordedRequest> posts;
  // What the wallet's files held at the moment a post arrived. Checking them only after the
  // purchase could not show whether they were written before or after sending.
  struct AtPost {
    std::uint32_t stored_index;
    WalletCache cache;
    std::size_t signed_requests;
  };
  std::vector<AtPost> at_post;
};

TEST_F(OnsNamesTest, APurchaseSignsWithTheAuthorisedKeyAndBurnsBothKeysFirst) {
  account_with_key(5);
  const Outcome outcome = buy();
  ASSERT_TRUE(outcome.succeeded) << outcome.text;
  EXPECT_EQ(outcome.text, "✅ Réservation réussie ! 'alice.orba' vous appartient.");
  // Key 5 signs and key 6 is announced as the next one. Both are spent by this purchase, so the
  // first free index is 7.
  EXPECT_EQ(outcome.next_wots_index, 7u);

  const auto sent = name_posts();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].header("content-type"), "application/json");
  const OnsRequest request = read_request(sent[0].body);
  EXPECT_EQ(request.account_address, keys.orba_address);
  EXPECT_EQ(request.sender_pubkey, key(5));
  EXPECT_EQ(request.next_pubkey, key(6));
  EXPECT_EQ(request.domain_name, "alice.orba");
  EXPECT_EQ(request.record_data, keys.orba_address);
  EXPECT_EQ(request.amount, 0u);
  EXPECT_EQ(request.fee, 1500u);
  EXPECT_TRUE(signature_verifies(request));
  // The body is the record's own JSON text, members in order.
  EXPECT_EQ(sent[0].body, request.to_json());

  // Both keys and the signed request were on disk before the post arrived.
  {
    std::lock_guard<std::mutex> guard(mutex);
    ASSERT_EQ(at_post.size(), 1u);
    EXPECT_EQ(at_post[0].stored_index, 7u);
    EXPECT_TRUE(at_post[0].cache.known_used_wots_pubkeys.contains(key(5)));
    EXPECT_TRUE(at_post[0].cache.known_used_wots_pubkeys.contains(key(6)));
    // The signed request is recorded before it is sent, so that after a lost answer the wallet can
    // send the same bytes again instead of signing anew.
    EXPECT_EQ(at_post[0].signed_requests, 1u);
  }
  const WalletCache cache = load_wallet_cache("Principal");
  EXPECT_TRUE(cache.known_used_wots_pubkeys.contains(key(5)));
  EXPECT_TRUE(cache.known_used_wots_pubkeys.contains(key(6)));
  EXPECT_EQ(data_dir_.wallet_file("Principal.wots"), "7");
  auto recorded = load_signed_ons_requests("Principal");
  ASSERT_TRUE(recorded.ok()) << recorded.error();
  ASSERT_EQ(recorded->size(), 1u);
  // The whole record is compared, signature included, since a later resend has to reproduce the
  // request exactly.
  EXPECT_EQ((*recorded)[0], request);
  // The name service alone was asked: nothing went through the relay.
  EXPECT_TRUE(remote.requests_to(orbanite::testing::RemoteRole::Relay).empty());
}

// next_pubkey: the first unused index above both the found key and the held
// index; the index file never moves back.
TEST_F(OnsNamesTest, TheAnnouncedKeyIsTheFirstUnusedAboveTheFoundAndHeldIndexes) {
  // The search starts at the largest of found + 1, held and stored, then skips used keys. Held and
  // stored are themselves candidates, as they name the next free index: found 5 with held 20 gives
  // 20. With found 5 and keys 6 and 7 used, it gives 8. With found 40, held 3 and stored 10, it
  // gives 41.
  const struct {
    const char* name;
    std::uint32_t found, held, stored;
    std::vector<std::uint32_t> used;
    std::uint32_t next;
  } cases[] = {
      {"held above", 5, 20, 0, {}, 20},
      {"next used", 5, 0, 0, {6, 7}, 8},
      {"stored above", 5, 0, 50, {}, 50},
      {"found above everything", 40, 3, 10, {}, 41},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Three of the cases authorise key 5. Without clearing the journal and the cache, the second
    // of them would meet a key that had already signed.
    std::filesystem::remove(data_dir_.wallet_folder() / "Principal_ons_requests.json");
    std::filesystem::remove(data_dir_.wallet_folder() / "Principal.cache");
    // The index the wallet's keys share under every name starts over too.
    for (const auto& entry : std::filesystem::directory_iterator(data_dir_.wallet_folder()))
      if (entry.path().filename().string().starts_with(".keys-")) std::filesystem::remove(entry.path());
    // The cursor is created anew once the files are gone, so that no index remembered from the
    // previous case carries over into this one.
    cursor = std::make_shared<OneTimeKeyCursor>("Principal");
    ASSERT_TRUE(save_wots_index("Principal", c.stored).ok());
    WalletCache cache;
    for (std::uint32_t used : c.used) cache.known_used_wots_pubkeys.insert(key(used));
    ASSERT_TRUE(save_wallet_cache("Principal", cache).ok());
    {
      std::lock_guard<std::mutex> guard(mutex);
      posts.clear();
    }
    account_with_key(c.found);
    const Outcome outcome = buy("alice.orba", 1500, c.held);
    ASSERT_TRUE(outcome.succeeded) << outcome.text;
    const auto sent = name_posts();
    ASSERT_EQ(sent.size(), 1u);
    const OnsRequest request = read_request(sent[0].body);
    EXPECT_EQ(request.sender_pubkey, key(c.found));
    EXPECT_EQ(request.next_pubkey, key(c.next));
    EXPECT_EQ(outcome.next_wots_index, c.next + 1);
    // The file ends one past the announced key. In the "stored above" case it goes from 50 to 51,
    // and is not pulled back towards the found key at 5.
    EXPECT_EQ(load_wots_index("Principal", 0), c.next + 1);
  }
}

TEST_F(OnsNamesTest, AccountAnswersAndTheirRefusals) {
  const std::string key5 = key(5);
  const struct {
    const char* name;
    int status;
    std::string body;
    // The balance must reach the fee, not exceed it: 1500 against 1500 passes and 1499 does not. A
    // missing or negative balance counts as 0, so it is refused even for a fee of 1, while a fee
    // of 0 still goes through.
    std::uint64_t fee;
    std::string text;  // empty: the purchase goes through
  } cases[] = {
      {"balance equal to the fee", 200, R"({"balance":1500,"authorized_wots_key":")" + key5 + R"("})", 1500, ""},
      {"balance below the fee", 200, R"({"balance":1499,"authorized_wots_key":")" + key5 + R"("})", 1500,
       "Fonds insuffisants sur le ONS (Solde: 1499). Utilisez l'onglet Bridge pour recharger votre compte ONS."},
      {"missing balance", 200, R"({"authorized_wots_key":")" + key5 + R"("})", 1500,
       "Fonds insuffisants sur le ONS (Solde: 0). Utilisez l'onglet Bridge pour recharger votre compte ONS."},
      {"negative balance", 200, R"({"balance":-3,"authorized_wots_key":")" + key5 + R"("})", 1,
       "Fonds insuffisants sur le ONS (Solde: 0). Utilisez l'onglet Bridge pour recharger votre compte ONS."},
      {"missing balance, fee 0", 200, R"({"authorized_wots_key":")" + key5 + R"("})", 0, ""},
      {"no key", 200, R"({"balance":5000})", 1500,
       "Votre compte ONS n'est pas initialisé. Faites un premier Bridge vers le ONS."},
      {"key not a text", 200, R"({"balance":5000,"authorized_wots_key":7})", 1500,
       "Votre compte ONS n'est pas initialisé. Faites un premier Bridge vers le ONS."},
      {"not JSON", 200, "<html>", 1500, "Erreur JSON ONS"},
      {"an error status with a JSON body is still read", 503, R"({"balance":1500,"authorized_wots_key":")" + key5 +
                                                                   R"("})",
       1500, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case a wallet that never used key 5.
    std::filesystem::remove(data_dir_.wallet_folder() / "Principal_ons_requests.json");
    std::filesystem::remove(data_dir_.wallet_folder() / "Principal.cache");
    // The HTTP status plays no part in reading the account: with 503 and a well-formed body the
    // purchase succeeds, and with 200 and HTML it fails on the parse.
    account(c.body, c.status);
    const Outcome outcome = buy("alice.orba", c.fee);
    if (c.text.empty()) {
      EXPECT_TRUE(outcome.succeeded) << outcome.text;
    } else {
      EXPECT_FALSE(outcome.succeeded);
      EXPECT_EQ(outcome.text, c.text);
      // An empty index tells the caller that no key was taken, so it has nothing to move forward.
      EXPECT_EQ(outcome.next_wots_index, std::nullopt);
    }
  }
}

TEST_F(OnsNamesTest, AnUnreachableSequencerIsSaidSo) {
  NetSettings settings = remote.settings();
  // Only the name service's address is changed, to a loopback port where nothing listens. The
  // chain can still be read, so the failure can come from the sequencer alone.
  settings.ons_base_url = "http://127.0.0.1:" + std::to_string(orbanite::testing::closed_loopback_port()) + "/ons";
  replace_net_settings(settings);
  const Outcome outcome = buy();
  EXPECT_FALSE(outcome.succeeded);
  EXPECT_EQ(outcome.text, "Séquenceur ONS injoignable");
}

TEST_F(OnsNamesTest, TheKeyAtIndex999IsFoundAndTheOneAt1000IsNot) {
  // The wallet tries its own indexes until one gives the authorised key, and 999 is the last one
  // tried. Key 999 signs, key 1000 is announced, and the next free index becomes 1001.
  account_with_key(999);
  const Outcome found = buy();
  ASSERT_TRUE(found.succeeded) << found.text;
  EXPECT_EQ(read_request(name_posts().at(0).body).sender_pubkey, key(999));
  EXPECT_EQ(found.next_wots_index, 1001u);

  account_with_key(1000);
  const Outcome missing = buy("bob.orba");
  EXPECT_FALSE(missing.succeeded);
  EXPECT_EQ(missing.text, "Clé WOTS+ introuvable en local. Avez-vous restauré avec la bonne seed ?");
  // The count is still one, from the first purchase: without a matching key nothing is signed or
  // posted.
  EXPECT_EQ(name_posts().size(), 1u);
}

TEST_F(OnsNamesTest, RefusalsShowTheAnswerBodyAndKeepTheKeysBurned) {
  const struct {
    int status;
    std::string body;
    std::string text;
  } cases[] = {
      {400, "", "❌ Rejeté par le ONS : HTTP 400"},  // nothing to show: the status instead
      {409, "Domaine déjà enregistré", "❌ Rejeté par le ONS : Domaine déjà enregistré"},
      {500, "{\"error\":\"panne\"}", "❌ Rejeté par le ONS : {\"error\":\"panne\"}"},
  };
  // Every round uses up two indexes and the next authorised key is placed beyond them. Key 5 signs
  // and 6 is announced, so the outcome says 7 and the next round authorises 10; that one ends at
  // 12 and leads to 15.
  std::uint32_t authorised = 5;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    // A new authorised key each time: the one refused before has signed.
    account_with_key(authorised);
    send_answer = FakeAnswer{c.status, c.body, "text/plain"};
    const Outcome outcome = buy();
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_EQ(outcome.text, c.text);
    // The outcome failed but still carries an index, unlike the refusals made before signing. The
    // caller has to take it over, or it would go on from keys that are already spent.
    ASSERT_TRUE(outcome.next_wots_index.has_value());
    const WalletCache cache = load_wallet_cache("Principal");
    EXPECT_TRUE(cache.known_used_wots_pubkeys.contains(key(authorised)));
    EXPECT_EQ(load_wots_index("Principal", 0), *outcome.next_wots_index);
    authorised = *outcome.next_wots_index + 3;
  }
}

TEST_F(OnsNamesTest, ANetworkErrorOnThePostIsSaidSo) {
  account_with_key(2);
  // Past the shared client's timeout (2 s for the tests).
  send_answer = FakeAnswer{200, "{}", "application/json", std::chrono::milliseconds(2300)};
  const Outcome outcome = buy();
  EXPECT_FALSE(outcome.succeeded);
  EXPECT_TRUE(outcome.text.starts_with("Erreur réseau ONS : ")) << outcome.text;
  // The text must go beyond the fixed prefix, so that the user sees the cause of the network error
  // and not a bare label.
  EXPECT_GT(outcome.text.size(), std::string("Erreur réseau ONS : ").size());
  // Key 2 signed and key 3 was announced before the request left, so both stay spent although no
  // answer came in time.
  EXPECT_EQ(outcome.next_wots_index, 4u);
}

// A post whose fate is unknown: the same purchase sends the very request
// again (no new key burned); any other request with that key is refused.
TEST_F(OnsNamesTest, AfterAnUnknownFateOnlyTheSameSignedRequestGoesOutAgain) {
  account_with_key(3);
  send_answer = FakeAnswer{503, "surchargé", "text/plain"};
  const Outcome first = buy("alice.orba", 1500);
  ASSERT_FALSE(first.succeeded);
  // Taken after the first post has burned its two keys. Both the resend and the later refusals
  // must leave the file at this same value.
  const std::string index_after_first = data_dir_.wallet_file("Principal.wots");

  send_answer = FakeAnswer{200, "{}"};
  const Outcome again = buy("alice.orba", 1500);
  ASSERT_TRUE(again.succeeded) << again.text;
  // The resend uses the recorded request and burns nothing, so no index is reported. The identical
  // body below confirms that the key did not sign again.
  EXPECT_EQ(again.next_wots_index, std::nullopt);
  auto sent = name_posts();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].body, sent[0].body);
  EXPECT_EQ(data_dir_.wallet_file("Principal.wots"), index_after_first);

  // Each of these changes one member of the request, the name or the fee, and either change gives
  // a different digest. The account still names key 3, which has already signed for alice.orba at
  // 1500.
  const struct {
    const char* domain;
    std::uint64_t fee;
  } others[] = {{"bob.orba", 1500}, {"alice.orba", 1600}};
  for (const auto& other : others) {
    SCOPED_TRACE(other.domain);
    const Outcome refused = buy(other.domain, other.fee);
    EXPECT_FALSE(refused.succeeded);
    EXPECT_EQ(refused.text,
              "❌ La clé WOTS autorisée sur votre compte ONS a déjà signé une autre demande ('alice.orba'), que le ONS "
              "n'a pas prise en compte. Une seconde signature révélerait ses secrets : renvoyez cette même demande, "
              "ou faites un nouveau Bridge vers le ONS pour autoriser une clé neuve.");
  }
  EXPECT_EQ(name_posts().size(), 2u);
  EXPECT_EQ(data_dir_.wallet_file("Principal.wots"), index_after_first);
}

TEST_F(OnsNamesTest, AKeySeenSigningOnTheChainIsRefused) {
  Transaction signed_by_key_4 = orbanite::testing::transfer({});
  // The key appears as the signer of a transaction on the served chain, while the wallet's own
  // cache knows nothing of it. The refusal therefore has to come from reading the chain.
  signed_by_key_4.public_key = key(4);
  serve_transactions({std::move(signed_by_key_4)});
  account_with_key(4);
  const Outcome outcome = buy();
  EXPECT_FALSE(outcome.succeeded);
  EXPECT_EQ(outcome.text, texts::kOnsKeySignedOnChain);
  EXPECT_TRUE(name_posts().empty());
  // Key 5 would have been announced as the next key. Its absence from the cache shows that the
  // refusal comes before anything is burned.
  EXPECT_FALSE(load_wallet_cache("Principal").known_used_wots_pubkeys.contains(key(5)));
}

// A transfer burned key 2 and posted it; the node holds it unmined, so the
// synced chain does not show it. The account names key 2: refused, nothing
// signed. A key an earlier purchase announced as its next one was burned
// for the name service alone, and signs the next purchase.
TEST_F(OnsNamesTest, AKeyTheWalletAlreadyUsedIsRefusedButTheAnnouncedOneSigns) {
  {
    WalletCache transfer_cache;
    // The lock lives only in this inner scope. It has to be released before buy() runs, since the
    // purchase takes keys of its own.
    auto lock = cursor->lock_for_spend();
    ASSERT_EQ(lock.burn_next_key(seed, 2, transfer_cache)->index, 2u);
  }
  account_with_key(2);
  const Outcome refused = buy();
  EXPECT_FALSE(refused.succeeded);
  EXPECT_EQ(refused.text, texts::kOnsKeyUsedByWallet);
  EXPECT_TRUE(name_posts().empty());
  auto recorded = load_signed_ons_requests("Principal");
  ASSERT_TRUE(recorded.ok());
  // An empty journal shows that the refusal came before signing, not merely before sending.
  EXPECT_TRUE(recorded->empty());

  account_with_key(5);
  const Outcome first = buy("alice.orba");
  ASSERT_TRUE(first.succeeded) << first.text;
  EXPECT_EQ(read_request(name_posts().at(0).body).next_pubkey, key(6));
  // Key 6 was burned by the purchase above, so by the cache alone it would be refused like key 2.
  // What sets it apart is that the earlier request announced it as its next key and it has signed
  // nothing yet.
  account_with_key(6);
  const Outcome second = buy("bob.orba");
  ASSERT_TRUE(second.succeeded) << second.text;
  const OnsRequest request = read_request(name_posts().at(1).body);
  EXPECT_EQ(request.sender_pubkey, key(6));
  EXPECT_EQ(request.next_pubkey, key(7));
  EXPECT_TRUE(signature_verifies(request));
}

// The first key of an account is the one a bridge announced for the
// wallet's own L2 account: the bridge burned it to name it, so the cache
// holds it as used, and the lock on the chain says what it was burned for.
TEST_F(OnsNamesTest, TheKeyABridgeAnnouncedSignsTheFirstPurchase) {
  {
    WalletCache bridge_cache;
    auto lock = cursor->lock_for_spend();
    // The bridge's burn is reproduced here without a bridge transaction; the cases below then
    // supply the lock that says what key 3 was announced for.
    ASSERT_EQ(lock.burn_next_key(seed, 3, bridge_cache)->index, 3u);
  }
  const struct {
    // The receiver text is the account address, a '|' and the announced key. Both parts must
    // match: the first case has the right key under another account, the second the right account
    // with key 4 while key 3 is the one authorised.
    std::string receiver;
    bool signs;
  } cases[] = {
      // The chain file keeps what each case served: the one that signs last.
      {"pq_orba_autre|" + key(3), false},  // another account's announcement
      {keys.orba_address + "|" + key(4), false},
      {keys.orba_address + "|" + key(3), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.receiver.substr(0, 20));
    Transaction bridge = orbanite::testing::transfer({});
    bridge.tx_type = TransactionType(L2BridgeLock{"ONS", c.receiver});
    serve_transactions({std::move(bridge)});
    account_with_key(3);
    // Posts add up over the cases, so the count is taken before each purchase and a refusal is
    // recognised by its not growing.
    const std::size_t posted = name_posts().size();
    const Outcome outcome = buy();
    EXPECT_EQ(outcome.succeeded, c.signs) << outcome.text;
    EXPECT_EQ(name_posts().size(), posted + (c.signs ? 1 : 0));
    if (!c.signs) {
      EXPECT_EQ(outcome.text, texts::kOnsKeyUsedByWallet);
    }
  }
}

TEST_F(OnsNamesTest, ADamagedSeedStopsThePurchase) {
  account_with_key(0);
  // The text is valid hex but gives only two bytes, too few for the 32 that key derivation takes.
  // The account names a key derived from the intact seed, so the refusal is due to the wallet's
  // seed alone.
  keys.master_seed_hex = "abcd";
  const Outcome outcome = buy();
  EXPECT_FALSE(outcome.succeeded);
  EXPECT_EQ(outcome.text, "❌ Graine maîtresse invalide");
  EXPECT_TRUE(name_posts().empty());
}

// The name check needs only the directory, so this fixture does without the wallet, the chain and
// the keys used for purchases.
class OnsCheckTest : public orbanite::testing::TempDataDirTest {
 protected:
  void SetUp() override { orbanite::testing::use_fake_remote(remote); }
  orbanite::testing::FakeRemote remote;
};

TEST_F(OnsCheckTest, TheCheckTellsFreeMineTakenAndUnknown) {
  remote.set_directory({{"seed.orba", remote.seed_data_text()},
                        {"moi.orba", "adresse-A"},
                        {"serveur.orba", "10.0.0.1:8000|82c6"},
                        {"autre.orba", "adresse-B"}},
                       {{"seed.orba", remote.relay_public_key_hex()},
                        {"moi.orba", "x"},
                        {"serveur.orba", "x"},
                        {"autre.orba", "x"}});
  const struct {
    const char* name;
    const char* own;
    // Ownership is decided by comparing the recorded data with the caller's address. A name that
    // points to a server is taken like any other, and the lookup respects case, so MOI.orba is
    // free although moi.orba exists.
    std::string_view text;
  } cases[] = {
      {"libre.orba", "adresse-A", texts::kDomainFree},
      {"moi.orba", "adresse-A", texts::kDomainMine},
      {"autre.orba", "adresse-A", texts::kDomainTaken},
      {"serveur.orba", "adresse-A", texts::kDomainTaken},
      // Locked: an empty address owns nothing.
      {"moi.orba", "", texts::kDomainTaken},
      {"libre.orba", "", texts::kDomainFree},
      // Exact lookup.
      {"MOI.orba", "adresse-A", texts::kDomainFree},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(check_domain(c.name, c.own), c.text);
  }
}

TEST_F(OnsCheckTest, AFailedDirectoryDownloadIsNotAvailability) {
  remote.set_directory_answer(FakeAnswer{500, "panne", "text/plain"});
  // A failed download must not be treated as an empty directory, in which this name, like any
  // other, would look free to buy.
  EXPECT_EQ(check_domain("libre.orba", "adresse-A"), texts::kDirectoryUnavailable);
  EXPECT_TRUE(texts::kDirectoryUnavailable.starts_with("❌"));
}

TEST_F(OnsCheckTest, TheTaskSendsItsSerialWithTheAnswer) {
  auto [sender, receiver] = make_ui_channel();
  check_domain_task("libre.orba", "adresse-A", 42, sender);
  // The message is expected without waiting, so the task must have sent it by the time it returns.
  auto message = receiver.try_receive();
  ASSERT_TRUE(message.has_value());
  const auto* checked = message->get_if<UiMessage::DomainChecked>();
  ASSERT_NE(checked, nullptr);
  EXPECT_EQ(checked->text, texts::kDomainFree);
  // The serial comes back unchanged, which lets the receiver pair an answer with the question that
  // caused it when several checks follow one another.
  EXPECT_EQ(checked->serial, 42u);
}

}  // namespace
}  // namespace orbanite::ops
