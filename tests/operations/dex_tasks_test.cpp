// The order-book and HTLC tasks against the loopback node: the exact
// request bodies, the routes, the texts, and the node-data parts that are
// refused before any request.
#include "operations/dex/dex_tasks.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <limits>
#include <set>

#include "operations/common/node_endpoints.h"
#include "primitives/json/json.h"
#include "tests/support/fake_remote.h"

namespace orbanite::ops {
namespace {

using testing::FakeAnswer;
using testing::FakeRemote;
using testing::RecordedRequest;
using testing::RemoteRole;

// 64 lowercase hex digits, the one form HtlcHash::from_text accepts. The refusal test below makes
// its near misses from it by dropping, adding or replacing a single character, so a change of
// length or case here would quietly alter what those cases prove.
const std::string kHash = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

// The amount, the price, the side and the hash vary; the addresses and the public key are fixed so
// that the expected bodies can spell them out. Both amounts are given in whole units, so no
// rounding takes place on the way in.
PlaceOrderRequest order(std::uint64_t flames, std::uint64_t price_sats, std::string side,
                        std::optional<std::string> hash) {
  return PlaceOrderRequest{Amount::from_units(flames), Amount::from_units(price_sats), std::move(side), "tb1qacheteur",
                           "02ab", "b64url-orba", std::move(hash)};
}

LockBtcHtlcRequest btc_lock(std::string htlc_address, std::uint64_t sats) {
  return LockBtcHtlcRequest{std::move(htlc_address), Amount::from_units(sats)};
}

TEST(OrderBody, MembersInAscendingKeyOrderCompactWithNull) {
  // order_body takes the id and the expiry as arguments instead of drawing them, which makes its
  // text repeatable and lets it be compared byte for byte. A missing hash is written as null; the
  // member is not left out.
  EXPECT_EQ(order_body(order(1500000000, 12, "sell", std::nullopt), "0a1b2c3d", 1700007200),
            R"({"amount_flames":1500000000,"btc_address":"tb1qacheteur","btc_pubkey":"02ab","expires_at":1700007200,)"
            R"("htlc_hash":null,"id":"0a1b2c3d","orba_address":"b64url-orba","order_type":"sell","price_sats":12})");
  EXPECT_EQ(order_body(order(2000000000, 100, "buy", kHash), "ffffffff", 5),
            R"({"amount_flames":2000000000,"btc_address":"tb1qacheteur","btc_pubkey":"02ab","expires_at":5,)"
            R"("htlc_hash":")" + kHash + R"(","id":"ffffffff","orba_address":"b64url-orba","order_type":"buy","price_sats":100})");
}

TEST(OrderBody, TheUnitsAsTheyAreAtBothEnds) {
  // 2^64 - 1 has no exact double, so a body that passed its integers through floating point would
  // come back with another value here, while 0 and 1 would still look right.
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  for (const std::uint64_t units : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{290000000}, kMax}) {
    const auto body = nlohmann::json::parse(order_body(order(units, units, "buy", std::nullopt), "00000000", 0));
    EXPECT_EQ(body["amount_flames"].get<std::uint64_t>(), units);
    EXPECT_EQ(body["price_sats"].get<std::uint64_t>(), units);
  }
}

TEST(LockBtcHtlcBody, ThreeMembersEmptyRawTx) {
  // 100000 satoshis / 10^8 = 0.001. The hash stands in for an address because the body takes that
  // field as plain text.
  EXPECT_EQ(lock_btc_htlc_body(btc_lock(kHash, 100000)),
            R"({"amount_btc":0.001,"htlc_address":")" + kHash + R"(","raw_tx":""})");
  // A whole number of BTC keeps its decimal point: 200000000 satoshis give 2.0, not 2. The quotes
  // inside the address must come out escaped, or the body would no longer be valid JSON.
  EXPECT_EQ(lock_btc_htlc_body(btc_lock("\"q\"", 200000000)), R"({"amount_btc":2.0,"htlc_address":"\"q\"","raw_tx":""})");
}

// The swap's satoshis reach the body as the float of BTC the screen used to
// hand over (satoshis / 10^8), character for character.
TEST(LockBtcHtlcBody, TheFloatOfTheSatoshisAsBefore) {
  // The last value is 2^53 + 1, which a double cannot hold: the cast gives 9007199254740992 before
  // the division. The body has to lose the same last unit. 1 satoshi tries the other end, where
  // the quotient is 1e-8.
  for (const std::uint64_t sats : {std::uint64_t{1}, std::uint64_t{10'000'000}, std::uint64_t{29'000'000},
                                   std::uint64_t{123'456'789}, std::uint64_t{2'100'000'000'000'000},
                                   std::uint64_t{2'099'999'999'999'999}, std::uint64_t{9'007'199'254'740'993}}) {
    const double old_btc = static_cast<double>(sats) / 100'000'000.0;
    // The expected text comes from the same json::Writer, so this loop compares the value handed
    // to it and the order of the members. How a float is spelled is pinned by the literals of the
    // test above.
    const std::string old_body = [&] {
      json::Writer out;
      out.begin_object();
      out.key("amount_btc");
      out.f64(old_btc);
      out.key("htlc_address");
      out.string("x");
      out.key("raw_tx");
      out.string("");
      out.end_object();
      return std::move(out).finish();
    }();
    EXPECT_EQ(lock_btc_htlc_body(btc_lock("x", sats)), old_body) << sats;
  }
}

TEST(RefundTransaction, UnsignedWithEmptyListsAndTheHashTwice) {
  EXPECT_EQ(refund_transaction(kHash).to_json(),
            R"({"tx_type":{"HTLCRefund":{"hash":")" + kHash +
                R"("}},"inputs":[],"outputs":[],"fee":0,"wots_signature":null,"public_key":")" + kHash + R"("})");
}

// Sets what the filter looks at, plus the hash, which serves the test as a label for telling the
// kept swaps apart.
SwapContract swap(std::string buyer_orba, std::string buyer_btc, std::string seller_orba, std::string hash) {
  SwapContract s;
  s.buyer_orba_address = std::move(buyer_orba);
  s.buyer_btc_address = std::move(buyer_btc);
  s.seller_orba_address = std::move(seller_orba);
  s.htlc_hash = std::move(hash);
  return s;
}

TEST(SwapsForAddresses, KeepsTheBuyersBtcOrTheSellersOrbaInOrder) {
  const std::vector<SwapContract> swaps = {
      swap("other", "tb1qmoi", "other", "a"),    // only buyer_btc_address matches: kept
      swap("orba-moi", "other", "other", "b"),   // only buyer_orba_address matches: dropped
      swap("other", "other", "orba-moi", "c"),   // seller: kept
      swap("other", "TB1QMOI", "orba-moi ", "d"),  // exact bytes only
      swap("orba-moi", "tb1qmoi", "orba-moi", "e"),
  };
  // The BTC address is compared with the buyer's side and the ORBA address with the seller's. Swap
  // "d" differs by case in one field and by a trailing space in the other, so it is dropped; "e"
  // matches on both sides and must still appear once.
  const auto kept = swaps_for_addresses(swaps, "tb1qmoi", "orba-moi");
  std::vector<std::string> hashes;
  for (const auto& s : kept) hashes.push_back(s.htlc_hash);
  EXPECT_EQ(hashes, (std::vector<std::string>{"a", "c", "e"}));
  EXPECT_TRUE(swaps_for_addresses({}, "tb1qmoi", "orba-moi").empty());
}

// Holds one FakeRemote per test, since gtest builds a new fixture object for every TEST_F. SetUp
// points the tasks at it before the test body runs, so routes are added and requests read back on
// the same object.
class DexTaskTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::use_fake_remote(remote); }

  // Keeps the requests in the order they were recorded, which lets the tests index them. Both
  // roles are needed: the posts below arrive as Relay, the DELETE of a cancellation as Node.
  std::vector<RecordedRequest> node_requests() const {
    std::vector<RecordedRequest> seen;
    for (auto& r : remote.requests())
      if (r.role == RemoteRole::Node || r.role == RemoteRole::Relay) seen.push_back(r);
    return seen;
  }

  FakeRemote remote;
};

TEST_F(DexTaskTest, PlaceOrderPostsTheBodyThroughTheRelay) {
  remote.on_node("POST", "/order", FakeAnswer{200, "ignoré"});
  // The task reads the clock itself, so its expiry cannot be known exactly. Taking the time before
  // and after both calls bounds it: the value must lie between before + 7200 and after + 7200
  // seconds, that is two hours ahead.
  const auto before = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch()).count();
  // Two identical orders, so that a difference between their ids cannot come from their contents.
  const Outcome first = place_order_task(order(1500000000, 12, "buy", kHash));
  const Outcome second = place_order_task(order(1500000000, 12, "buy", kHash));
  const auto after = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch()).count();
  EXPECT_TRUE(first.succeeded);
  EXPECT_EQ(first.text, "✅ Ordre placé dans le Dark Pool !");
  EXPECT_EQ(second.text, first.text);

  const auto seen = node_requests();
  ASSERT_EQ(seen.size(), 2u);
  std::set<std::string> ids;
  for (const auto& r : seen) {
    EXPECT_EQ(r.role, RemoteRole::Relay);
    EXPECT_EQ(r.path, "/order");
    const auto body = nlohmann::ordered_json::parse(r.body);
    const std::string id = body["id"].get<std::string>();
    ids.insert(id);
    // The id and the expiry are the two values the test cannot predict. They are read from the
    // posted body and given back to order_body, which then checks the whole text, the order of the
    // members included.
    EXPECT_EQ(r.body, order_body(order(1500000000, 12, "buy", kHash), id, body["expires_at"].get<std::int64_t>()));
    // cancel_order_task refuses an id that is not of this form, so an order placed with any other
    // id could not be cancelled afterwards.
    EXPECT_TRUE(OrderId::from_text(id).ok()) << id;
    EXPECT_GE(body["expires_at"].get<std::int64_t>(), before + 7200);
    EXPECT_LE(body["expires_at"].get<std::int64_t>(), after + 7200);
  }
  EXPECT_EQ(ids.size(), 2u);  // drawn independently
}

TEST_F(DexTaskTest, EachTaskReportsTheNodeFailureAsItsTextSays) {
  remote.on_node("POST", "/order", FakeAnswer{500, "carnet plein"});
  remote.on_node("DELETE", "/order/ab12cd34", FakeAnswer{404, "inconnu"});
  remote.on_node("POST", "/btc/send/to_htlc", FakeAnswer{503, "pas de BTC"});
  remote.on_node("POST", "/send_tx", FakeAnswer{400, "pas de verrou"});
  // The tasks run while this array is being initialised, so the four routes must be registered
  // above it. Whatever the status, the node's own body ends the text; the lock alone puts "Erreur
  // node : " in front.
  const struct {
    Outcome outcome;
    std::string text;
  } cases[] = {
      {place_order_task(order(1000000000, 1, "sell", std::nullopt)), "❌ Rejeté par le Nœud : carnet plein"},
      {cancel_order_task({"ab12cd34"}), "❌ Rejeté par le Nœud : inconnu"},
      {lock_btc_htlc_task(btc_lock(kHash, 100000)), "Erreur node : ❌ Rejeté par le Nœud : pas de BTC"},
      {refund_orba_task({kHash}), "❌ Rejeté par le Nœud : pas de verrou"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(c.outcome.succeeded) << c.text;
    EXPECT_EQ(c.outcome.text, c.text);
  }
}

TEST_F(DexTaskTest, CancelLockAndRefundReachTheirEndpointsWithTheirBodies) {
  // The answers' bodies are a word that none of the expected texts contains: on success the task
  // reports its own sentence, not what the node said.
  remote.on_node("DELETE", "/order/ab12cd34", FakeAnswer{200, "ignoré"});
  remote.on_node("POST", "/btc/send/to_htlc", FakeAnswer{200, "ignoré"});
  remote.on_node("POST", "/send_tx", FakeAnswer{200, "ignoré"});

  // The order of these three calls is the order of the requests checked by index below.
  const Outcome cancelled = cancel_order_task({"ab12cd34"});
  const Outcome locked = lock_btc_htlc_task(btc_lock(kHash, 250000));
  const Outcome refunded = refund_orba_task({kHash});
  EXPECT_TRUE(cancelled.succeeded);
  EXPECT_EQ(cancelled.text, "Ordre annulé avec succès");
  EXPECT_TRUE(locked.succeeded);
  EXPECT_EQ(locked.text, "✅ BTC verrouillé dans le HTLC");
  EXPECT_TRUE(refunded.succeeded);
  EXPECT_EQ(refunded.text, "🔙 REMBOURSEMENT ORBA DEMANDÉ !");

  const auto seen = node_requests();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].role, RemoteRole::Node);
  EXPECT_EQ(seen[0].method, "DELETE");
  // The target carries the /api prefix, which the routes and the path field leave out.
  EXPECT_EQ(seen[0].target, "/api/order/ab12cd34");
  EXPECT_EQ(seen[0].body, "");
  EXPECT_EQ(seen[1].role, RemoteRole::Relay);
  EXPECT_EQ(seen[1].path, "/btc/send/to_htlc");
  EXPECT_EQ(seen[1].body, R"({"amount_btc":0.0025,"htlc_address":")" + kHash + R"(","raw_tx":""})");
  EXPECT_EQ(seen[2].role, RemoteRole::Relay);
  EXPECT_EQ(seen[2].path, "/send_tx");
  EXPECT_EQ(seen[2].body, refund_transaction(kHash).to_json());
}

TEST_F(DexTaskTest, AnOrderIdNotOfItsFormIsRefusedWithoutARequest) {
  remote.on_node("DELETE", "/order", FakeAnswer{200, "ignoré"});
  // Several of these are exactly eight characters long, such as "ab12cd3/", "ab1%2cd3" and
  // "ab12cd3\n", so a check of the length alone would let them through. A slash, a question mark
  // or a hash sign would change which resource the URL names.
  for (std::string_view id : {"", "ab12cd3", "ab12cd345", "AB12CD34", "ab12cd3g", "../pool", "ab12cd3/",
                              "ab12cd3?", "ab12cd3#", "ab1%2cd3", " ab12cd3", "ab12cd3\n"}) {
    const Outcome outcome = cancel_order_task({std::string(id)});
    EXPECT_FALSE(outcome.succeeded) << id;
    EXPECT_EQ(outcome.text, "❌ Identifiant d'ordre invalide : 8 caractères hexadécimaux minuscules attendus.") << id;
  }
  // Looks at the unfiltered list, so that a request of any role would fail the test.
  EXPECT_TRUE(remote.requests().empty());
}

TEST(NodeEndpoints, PathsFromCheckedParts) {
  const auto id = OrderId::from_text("0f1e2d3c");
  const auto hash = HtlcHash::from_text(kHash);
  // The four punctuation marks a URL leaves unreserved (- . _ ~) must pass through without being
  // encoded.
  const auto l2 = L2NameSegment::from_name("ma-l2.test_~");
  const auto address = BtcQueryAddress::from_text("tb1q6rz28mcfaxtmd6v789l9rrlrusdprr9pqcpvkl");
  // The table dereferences all four, so a refused part has to stop the test here.
  ASSERT_TRUE(id && hash && l2 && address);
  const struct {
    NodeRoute route;
    std::string_view method;
    std::string path;
  } cases[] = {
      {node_endpoints::get_decoys(), "GET", "/get_decoys/63"},
      {node_endpoints::send_tx(), "POST", "/send_tx"},
      {node_endpoints::info(), "GET", "/info"},
      {node_endpoints::l2_status(*l2), "GET", "/l2/status/ma-l2.test_~"},
      {node_endpoints::btc_utxos(*address), "GET", "/btc/utxos?address=tb1q6rz28mcfaxtmd6v789l9rrlrusdprr9pqcpvkl"},
      {node_endpoints::btc_broadcast(), "POST", "/btc/broadcast"},
      {node_endpoints::place_order(), "POST", "/order"},
      {node_endpoints::cancel_order(*id), "DELETE", "/order/0f1e2d3c"},
      {node_endpoints::btc_send_to_htlc(), "POST", "/btc/send/to_htlc"},
      {node_endpoints::pool(), "GET", "/pool"},
      {node_endpoints::swaps(), "GET", "/swaps"},
      {node_endpoints::htlc_lock_exists(*hash), "GET", "/htlc/lock/exists/" + kHash},
      {node_endpoints::htlc_claim(), "POST", "/htlc/claim"},
      {node_endpoints::htlc_secret(*hash), "GET", "/htlc/secret/" + kHash},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.route.method, c.method) << c.path;
    EXPECT_EQ(c.route.path, c.path);
  }
}

TEST(NodeEndpoints, NodeDataOfAnotherFormIsRefusedWithAFrenchText) {
  // The upper-case case and the one ending in a slash keep the length at 64, so they test the
  // characters alone; the others miss on length, by one character at 63 and 65.
  const std::string bad_hashes[] = {"", kHash.substr(1), "A" + kHash.substr(1), kHash + "0", "../../../send_tx",
                                    kHash.substr(0, 63) + "/"};
  for (const std::string& bad : bad_hashes) {
    const auto hash = HtlcHash::from_text(bad);
    ASSERT_FALSE(hash) << bad;
    EXPECT_EQ(hash.error(), "❌ Hash HTLC invalide : 64 caractères hexadécimaux minuscules attendus.");
  }
  // The address ends up after "/btc/utxos?address=", where an ampersand would add a second
  // parameter and a hash sign would cut the rest off as a fragment.
  for (std::string_view bad : {"", "TB1Q6RZ", "tb1q?x=1", "tb1q&address=x", "tb1q#", "tb1q/../info", "tb1q x"}) {
    const auto address = BtcQueryAddress::from_text(bad);
    ASSERT_FALSE(address) << bad;
    EXPECT_EQ(address.error(), "❌ Adresse BTC du portefeuille invalide.");
  }
}

TEST(NodeEndpoints, AnL2NameIsOnePercentEncodedSegmentAndNeverADotSegment) {
  // The percent sign is encoded too: "%2F" becomes "%252F", so decoding gives the name back and
  // not a slash. "é" is two bytes in UTF-8 and gives two escapes. The name with a zero byte needs
  // its explicit length, or the literal would end after "a".
  const struct {
    std::string name;
    std::string encoded;
  } cases[] = {
      {"gaming", "gaming"},
      {"a/b?c#d", "a%2Fb%3Fc%23d"},
      {"..a", "..a"},
      {"%2F", "%252F"},
      {"é l2", "%C3%A9%20l2"},
      {std::string("a\0b", 3), "a%00b"},
  };
  for (const auto& c : cases) {
    const auto segment = L2NameSegment::from_name(c.name);
    ASSERT_TRUE(segment) << c.name;
    EXPECT_EQ(segment->encoded(), c.encoded);
  }
  // Dots are unreserved, so encoding cannot disarm these names: "." and ".." would still be
  // resolved as path steps, and an empty name would leave no segment. They have to be refused
  // instead.
  for (std::string_view dots : {"", ".", ".."}) {
    const auto segment = L2NameSegment::from_name(dots);
    ASSERT_FALSE(segment) << dots;
    EXPECT_EQ(segment.error(), "❌ Nom de L2 invalide.");
  }
}

// gtest wants one fixture class per suite, and NodeEndpoints already uses plain TEST, so the tests
// that need the remote take this second suite name.
class NodeEndpointsTest : public DexTaskTest {};

TEST_F(NodeEndpointsTest, AnEncodedNameReachesTheStatusEndpointAsOneSegment) {
  remote.on_node("GET", "/l2/status/a%2F..%2Finfo", FakeAnswer{200, R"({"ok":true})"});
  const auto segment = L2NameSegment::from_name("a/../info");
  ASSERT_TRUE(segment);
  const auto answer = call_node(node_endpoints::l2_status(*segment));
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(*answer, R"({"ok":true})");
  const auto seen = node_requests();
  ASSERT_EQ(seen.size(), 1u);
  // The target still holds %2F, so the ".." between the slashes never became a segment of its own.
  EXPECT_EQ(seen[0].target, "/api/l2/status/a%2F..%2Finfo");
}

}  // namespace
}  // namespace orbanite::ops
