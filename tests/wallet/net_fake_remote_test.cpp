// The fakes are what every later network test stands on: their chain and
// their relay must behave as the real parties do.
#include "tests/support/fake_remote.h"

#include <gtest/gtest.h>

#include <string>

#include "primitives/json/reader.h"
#include "primitives/records/transaction.h"
#include "wallet/net/http_client.h"
#include "wallet/net/node_request.h"
#include "wallet/net/onion.h"

namespace orbanite {
namespace {

using namespace std::chrono_literals;
using testing::FakeAnswer;
using testing::FakeBlock;
using testing::FakeRemote;
using testing::RemoteRole;

// Builds a transaction with one output. Callers give each one a different fee and address, so a
// mix-up between chain entries shows when they are compared.
Transaction transaction_to(const std::string& stealth_address, std::uint64_t fee) {
  Transaction transaction;
  transaction.fee = fee;
  TransactionOutput output;
  output.stealth_address = stealth_address;
  output.kyber_capsule = "COINBASE_MARK";
  output.aes_vault = "1000";
  output.lattice_commitment.t_vector = {1, 2, 3};
  transaction.outputs.push_back(output);
  transaction.public_key = "ab_cd";
  return transaction;
}

class FakeRemoteTest : public ::testing::Test {
 protected:
  // Points the program's network settings at this fake, which node_request and the URL helpers
  // then use.
  void SetUp() override { testing::use_fake_remote(remote); }
  FakeRemote remote;
};

TEST_F(FakeRemoteTest, ChainServesTheEntriesBeyondThePositionsItIsSent) {
  std::vector<FakeBlock> blocks;
  // The values after the transaction's height and timestamp are the second-layer flag and the
  // micro index. The two second-layer entries share height 2 and differ by micro index, 1 and 2.
  blocks.push_back({1, 1700000001, false, 0, transaction_to("COINBASE_me", 1), std::nullopt});
  blocks.push_back({2, 1700000002, false, 0, transaction_to("pq_orba_0011223344556677", 2), std::nullopt});
  blocks.push_back({2, 1700000003, true, 1, transaction_to("L2_ORBA_0011223344556677", 3), std::nullopt});
  blocks.push_back({2, 1700000004, true, 2, transaction_to("L2_ORBA_8899aabbccddeeff", 4), std::nullopt});
  remote.serve_chain(blocks);

  const auto info = node_request("GET", "/info");
  ASSERT_TRUE(info) << info.error();
  EXPECT_EQ(*info, R"({"blocks":2,"l2_blocks":2})");

  // Each layer is filtered by its own position: first-layer entries above height 1 leave
  // blocks[1], second-layer entries above micro index 1 leave blocks[3], hence two entries.
  const auto answer = node_request("GET", "/sync_blocks?last_l1=1&last_l2=1");
  ASSERT_TRUE(answer) << answer.error();
  const auto entries = json::parse(*answer);
  ASSERT_TRUE(entries) << entries.error();
  ASSERT_EQ(entries->size(), 2u);
  const json::Value& first = (*entries)[0];
  EXPECT_EQ(first.find("height")->get_u64(), 2u);
  EXPECT_EQ(first.find("is_l2")->get_bool(), false);
  EXPECT_EQ(first.find("timestamp")->get_i64(), 1700000002);
  // Reads the served JSON back into a transaction, so the comparison covers the whole round trip
  // and not just a few members.
  const auto read_back = Transaction::from_json_value(*first.find("transaction"));
  ASSERT_TRUE(read_back) << read_back.error();
  EXPECT_EQ(*read_back, blocks[1].transaction);
  EXPECT_EQ((*entries)[1].find("micro_index")->get_u64(), 2u);

  // A caller already at the tip of both layers gets an empty array, not an error.
  EXPECT_EQ(*node_request("GET", "/sync_blocks?last_l1=2&last_l2=2"), "[]");
}

TEST_F(FakeRemoteTest, RelayRefusesEnvelopesItCannotOpen) {
  remote.on_node("POST", "/send_tx", FakeAnswer{200, "sent"});
  // A valid layer for the fake's own key; the bad envelopes below start from it, apart from the
  // wrong hop, which is wrapped anew, and the empty object.
  const auto layer = wrap_onion_layer("http://127.0.0.1:8100/send_tx", "{}", remote.relay_public_key_hex());
  ASSERT_TRUE(layer);
  std::string tampered_payload = layer->encrypted_payload;
  // Picks a digit that differs from the present one, so the payload is altered whatever it held,
  // while it remains readable hex.
  tampered_payload[40] = tampered_payload[40] == '0' ? '1' : '0';
  // Encrypted correctly for this relay, but the next hop names another machine, so the refusal
  // comes after the envelope is opened.
  const auto wrong_hop = wrap_onion_layer("http://10.0.0.9:8100/send_tx", "{}", remote.relay_public_key_hex());
  ASSERT_TRUE(wrong_hop);

  // The second and third envelopes hold the right values and fail on form alone: one has its
  // members in reverse order, the other a space after a colon. The fake is strict here so that a
  // change in the client's serialization shows up.
  const std::string envelopes[] = {
      OnionLayer{layer->kyber_capsule, tampered_payload}.to_json(),
      R"({"encrypted_payload":")" + layer->encrypted_payload + R"(","kyber_capsule":")" + layer->kyber_capsule + "\"}",
      R"({"kyber_capsule": ")" + layer->kyber_capsule + R"(","encrypted_payload":")" + layer->encrypted_payload + "\"}",
      wrong_hop->to_json(),
      "{}",
  };
  // Posts straight to the relay, because node_request would build a correct envelope of its own.
  const HttpClient client(2s);
  for (const auto& envelope : envelopes) {
    remote.clear_requests();
    HttpRequest request;
    request.method = HttpMethod::Post;
    request.url = remote.base_url() + "/api/relay_onion";
    request.headers.emplace_back("Content-Type", "application/json");
    request.body = envelope;
    const auto got = client.send(request);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status, 400) << envelope.substr(0, 60);
    const auto seen = remote.requests_to(RemoteRole::Relay);
    ASSERT_EQ(seen.size(), 1u);
    // The request is recorded even when refused, together with the reason, which other tests
    // require to be empty.
    EXPECT_NE(seen[0].envelope_error, "");
  }
}

TEST_F(FakeRemoteTest, UnknownPathsAreNotFoundAndTheTickerHasItsOwnTable) {
  remote.on_ticker(FakeAnswer{200, R"({"symbol":"BTCUSDT","price":"97000.5"})"});
  remote.on_sequencer("GET", "/balance/abc", FakeAnswer{200, R"({"balance":2500000000})"});
  const HttpClient client(2s);
  EXPECT_EQ(client.get(price_ticker_url())->body, R"({"symbol":"BTCUSDT","price":"97000.5"})");
  EXPECT_EQ(client.get(ons_balance_url("abc"))->body, R"({"balance":2500000000})");
  // Neither of these two paths was registered. They still count among the four recorded requests
  // below.
  EXPECT_EQ(client.get(remote.base_url() + "/api/pool")->status, 404);
  EXPECT_EQ(client.get(remote.base_url() + "/elsewhere")->status, 404);

  const auto seen = remote.requests();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].role, RemoteRole::Ticker);
  EXPECT_EQ(seen[0].target, "/api/v3/ticker/price?symbol=BTCUSDT");
  EXPECT_EQ(seen[1].role, RemoteRole::Sequencer);
  EXPECT_EQ(seen[1].path, "/balance/abc");
  EXPECT_EQ(seen[2].role, RemoteRole::Node);
}

}  // namespace
}  // namespace orbanite
