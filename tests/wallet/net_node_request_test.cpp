#include "wallet/net/node_request.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "tests/support/fake_remote.h"
#include "wallet/net/ons_directory.h"
#include "wallet/status/status_text.h"

namespace orbanite {
namespace {

using namespace std::chrono_literals;
using testing::FakeAnswer;
using testing::FakeRemote;
using testing::RecordedRequest;
using testing::RemoteRole;

// Prefix of the error for a non-2xx answer; the remote body follows it unchanged.
const std::string kRejected = "❌ Rejeté par le Nœud : ";

class NodeRequestTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::use_fake_remote(remote); }

  // Puts a directory in place whose relay entry has the given texts.
  void relay_entry(const std::string& data_text, const std::string& owner_text) {
    // The name must appear in both lists, as an entry without data or owner is dropped. Clearing
    // the requests afterwards keeps this download out of the counts the tests make.
    remote.set_directory({{"seed.orba", data_text}}, {{"seed.orba", owner_text}});
    fetch_ons_directory();
    remote.clear_requests();
  }

  // Direct and relayed requests in order of arrival, without the directory downloads that a first
  // call may cause.
  std::vector<RecordedRequest> to_node() {
    std::vector<RecordedRequest> seen;
    for (auto& r : remote.requests())
      if (r.role == RemoteRole::Node || r.role == RemoteRole::Relay) seen.push_back(std::move(r));
    return seen;
  }

  FakeRemote remote;
};

TEST_F(NodeRequestTest, FirstRequestDownloadsTheDirectoryThenGoesDirect) {
  remote.on_node("GET", "/info", FakeAnswer{200, R"({"blocks":7,"l2_blocks":2})"});
  set_status_text("");

  const auto info = node_request("GET", "/info");
  ASSERT_TRUE(info) << info.error();
  EXPECT_EQ(*info, R"({"blocks":7,"l2_blocks":2})");
  EXPECT_EQ(get_status_text(), "⏳ Routage en oignon via ONS...");

  const auto seen = remote.requests();
  // The empty map forces one download before the request itself can be routed.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].target, "/ons/directory");
  EXPECT_EQ(seen[1].method, "GET");
  EXPECT_EQ(seen[1].target, "/api/info");
  EXPECT_EQ(seen[1].header("Content-Type"), "");

  // Once the map holds anything, no further download.
  ASSERT_TRUE(node_request("GET", "/info"));
  EXPECT_EQ(remote.requests_to(RemoteRole::Sequencer).size(), 1u);
}

TEST_F(NodeRequestTest, RoutesEachMethodAndBodyAsTheRulesSay) {
  remote.on_node("GET", "/x", FakeAnswer{200, "get"});
  remote.on_node("DELETE", "/order/ab12cd34", FakeAnswer{200, "deleted"});
  remote.on_node("POST", "/order", FakeAnswer{200, "posted"});
  remote.on_node("POST", "/btc/send/to_htlc", FakeAnswer{200, "relayed"});
  remote.on_node("GET", "/sync_blocks?last_l1=3&last_l2=1", FakeAnswer{200, "[]"});

  // The method is compared exactly: "post", "delete" and "PUT" all end up as GET, and the body is
  // dropped. The body is optional because absent and empty differ: a POST without one goes direct,
  // while a POST with "" is relayed.
  const struct {
    std::string method;
    std::string path;
    std::optional<std::string> body;
    std::string sent_method;
    std::string target;     // as the fake received it
    std::string sent_body;  // as the node got it (relayed: the decrypted inner data)
    bool relayed;
    std::string answer;
  } cases[] = {
      {"GET", "/x", std::nullopt, "GET", "/api/x", "", false, "get"},
      {"GET", "/x", "dropped", "GET", "/api/x", "", false, "get"},
      {"get", "/x", std::nullopt, "GET", "/api/x", "", false, "get"},
      {"PUT", "/x", "dropped", "GET", "/api/x", "", false, "get"},
      {"post", "/x", "dropped", "GET", "/api/x", "", false, "get"},
      {"delete", "/x", std::nullopt, "GET", "/api/x", "", false, "get"},
      {"GET", "/sync_blocks?last_l1=3&last_l2=1", std::nullopt, "GET", "/api/sync_blocks?last_l1=3&last_l2=1", "",
       false, "[]"},
      {"DELETE", "/order/ab12cd34", "dropped", "DELETE", "/api/order/ab12cd34", "", false, "deleted"},
      {"POST", "/order", std::nullopt, "POST", "/api/order", "", false, "posted"},
      {"POST", "/btc/send/to_htlc", R"({"amount_btc":0.001})", "POST", "/api/relay_onion", R"({"amount_btc":0.001})",
       true, "relayed"},
      {"POST", "/order", "", "POST", "/api/relay_onion", "", true, "posted"},
  };
  for (const auto& c : cases) {
    remote.clear_requests();
    // Leaves the body argument out altogether when the case has none, since passing an empty view
    // would select the relay.
    const auto got = c.body ? node_request(c.method, c.path, std::string_view(*c.body)) : node_request(c.method, c.path);
    ASSERT_TRUE(got) << c.method << " " << c.path << ": " << got.error();
    EXPECT_EQ(*got, c.answer);
    // The first round also downloads the directory, which to_node() filters out.
    const auto seen = to_node();
    ASSERT_EQ(seen.size(), 1u) << c.method << " " << c.path;
    EXPECT_EQ(seen[0].method, c.sent_method) << c.method << " " << c.path;
    EXPECT_EQ(seen[0].target, c.target) << c.method << " " << c.path;
    EXPECT_EQ(seen[0].body, c.sent_body) << c.method << " " << c.path;
    EXPECT_EQ(seen[0].role == RemoteRole::Relay, c.relayed);
    EXPECT_EQ(seen[0].envelope_error, "");
    const bool is_post = c.sent_method == "POST";
    // Direct POSTs carry the JSON type even without a body; GET and DELETE carry none.
    EXPECT_EQ(seen[0].header("Content-Type"), is_post ? "application/json" : "") << c.method << " " << c.path;
  }
}

TEST_F(NodeRequestTest, RelayedRequestCarriesTheExactEnvelopeAndPayload) {
  std::string inner_seen;
  remote.on_node("POST", "/send_tx", [&](const RecordedRequest& r) {
    inner_seen = r.body;
    return FakeAnswer{200, R"({"status":"accepted"})"};
  });
  // In this raw string \n and \" are literal backslash sequences, so the body already holds JSON
  // escapes. Wrapping it as a string escapes it a second time, and the node must still get these
  // exact bytes.
  const std::string body = R"({"fee":1000,"inputs":[],"public_key":"ab_cd","note":"é\n\"q\""})";

  const auto got = node_request("POST", "/send_tx?via=relay", std::string_view(body));
  // The query stays on the relay's next hop; the fake matches the bare path.
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(*got, R"({"status":"accepted"})");
  EXPECT_EQ(inner_seen, body);

  const auto seen = remote.requests_to(RemoteRole::Relay);
  ASSERT_EQ(seen.size(), 1u);
  const auto& relayed = seen[0];
  EXPECT_EQ(relayed.envelope_error, "");
  EXPECT_EQ(relayed.next_hop, "http://127.0.0.1:8100/send_tx?via=relay");
  // ordered_json keeps insertion order, so this compares the exact text: next_hop_address first,
  // then inner_data, without spaces.
  EXPECT_EQ(relayed.payload_json, nlohmann::ordered_json({{"next_hop_address", relayed.next_hop},
                                                          {"inner_data", body}})
                                      .dump());
  // The envelope on the wire: exactly the two members, compact.
  const auto envelope = nlohmann::ordered_json::parse(relayed.envelope);
  // Parsing and dumping again yields the compact form, so equality rules out stray whitespace in
  // the envelope.
  EXPECT_EQ(relayed.envelope, envelope.dump());
  ASSERT_EQ(envelope.size(), 2u);
  EXPECT_EQ(envelope.begin().key(), "kyber_capsule");
  // 2176 hex digits stand for 1088 bytes.
  EXPECT_EQ(envelope["kyber_capsule"].get<std::string>().size(), 2176u);
  // Two hex digits per byte, and the encrypted form is 28 bytes longer than the plain one: a
  // payload of 100 bytes gives 2 * 128 = 256 digits.
  EXPECT_EQ(envelope["encrypted_payload"].get<std::string>().size(), 2 * (relayed.payload_json.size() + 28));
}

TEST_F(NodeRequestTest, DataTextWithTwoColonsKeepsThePort) {
  // "host:port:x" as the host rule reads it reaches this very server.
  relay_entry(remote.host() + ":8100", remote.relay_public_key_hex());
  remote.on_node("GET", "/info", FakeAnswer{200, "{}"});
  ASSERT_TRUE(node_request("GET", "/info"));
  EXPECT_EQ(to_node().size(), 1u);
}

TEST_F(NodeRequestTest, DirectoryWithoutTheRelayFailsAtOnceWithoutDownloading) {
  // seed.orba has data but no owner and is dropped, while alice.orba keeps the map from being
  // empty. A download is triggered by an empty map, not by a missing relay, hence no request at
  // all.
  remote.set_directory({{"alice.orba", "x"}, {"seed.orba", remote.seed_data_text()}}, {{"alice.orba", "o"}});
  fetch_ons_directory();
  remote.clear_requests();

  ::testing::internal::CaptureStdout();
  const auto got = node_request("GET", "/info");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), kRoutingError);
  EXPECT_TRUE(remote.requests().empty());
}

TEST_F(NodeRequestTest, EmptyDirectoryAndFailedDownloadIsTheRoutingError) {
  // The status alone would not stop the download from being read; the body "panne" is not JSON, so
  // the map stays empty.
  remote.set_directory_answer(FakeAnswer{500, "panne"});
  set_status_text("");
  ::testing::internal::CaptureStdout();
  const auto got = node_request("POST", "/send_tx", std::string_view("{}"));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), kRoutingError);
  EXPECT_EQ(get_status_text(), "⏳ Routage en oignon via ONS...");
  EXPECT_TRUE(to_node().empty());
}

TEST_F(NodeRequestTest, RelayHostThatWouldBendTheUrlIsRefused) {
  remote.on_node("GET", "/info", FakeAnswer{200, "{}"});
  // Each would reach this server if pasted into the URL as it stands.
  const std::string self = remote.host();
  // The trailing ":1" is cut off as the last part, which leaves the fake's address plus the
  // character under test: a slash, "#", "?", "@", whitespace, a line break or a backslash.
  const std::string data_texts[] = {
      self + "/x:1",
      self + "/api/info?:1",
      self + "#:1",
      self + "?q:1",
      "user@" + self + ":1",
      self + " :1",
      self + "\t:1",
      self + "\r\nX-Injected: 1:1",
      self + "\\:1",
  };
  for (const auto& data_text : data_texts) {
    relay_entry(data_text, remote.relay_public_key_hex());
    for (const char* method : {"GET", "POST"}) {
      const auto got = std::string(method) == "POST" ? node_request(method, "/info", std::string_view("{}"))
                                                     : node_request(method, "/info");
      ASSERT_FALSE(got) << data_text;
      EXPECT_EQ(got.error(), kRoutingError) << data_text;
    }
    // Nothing may be sent, neither the request nor a new download.
    EXPECT_TRUE(remote.requests().empty()) << data_text;
  }
}

TEST_F(NodeRequestTest, UnusableRelayKeyFailsWithItsTextAndSendsNothing) {
  const std::string key = remote.relay_public_key_hex();
  // The first two keys are not valid hex, one for its odd number of digits and one for the letters
  // "xy". The last two decode, but are one byte too short and two bytes too long, so they fail in
  // the next step, with its own text.
  const struct {
    std::string owner_text;
    std::string error;
  } cases[] = {
      {key.substr(1), "Clé publique du nœud invalide"},
      {"xy" + key.substr(2), "Clé publique du nœud invalide"},
      {key.substr(2), "Erreur encapsulation Kyber"},
      {key + "0000", "Erreur encapsulation Kyber"},
  };
  for (const auto& c : cases) {
    relay_entry(remote.seed_data_text(), c.owner_text);
    // A POST with a body is used because it is the route that wraps the request with the relay's
    // key.
    const auto got = node_request("POST", "/send_tx", std::string_view("{}"));
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), c.error);
    EXPECT_TRUE(remote.requests().empty());
  }
}

TEST_F(NodeRequestTest, RejectionsGiveTheBodyAndAConsoleLine) {
  const struct {
    int status;
    std::string body;
    std::string status_text;
    std::string shown;  // after the refusal's colon
  } cases[] = {
      {404, "", "404 Not Found", "HTTP 404"},  // an empty body says the status instead of nothing
      {500, "", "500 Internal Server Error", "HTTP 500"},
      {400, "Signature invalide", "400 Bad Request", "Signature invalide"},
      {409, R"({"error":"double dépense"})", "409 Conflict", R"({"error":"double dépense"})"},
      {500, "panne", "500 Internal Server Error", "panne"},
      {503, "occupé", "503 Service Unavailable", "occupé"},
      {302, "ailleurs", "302 Found", "ailleurs"},
      {599, "?", "599", "?"},
      {400, " ", "400 Bad Request", " "},
  };
  relay_entry(remote.seed_data_text(), remote.relay_public_key_hex());
  for (const auto& c : cases) {
    for (const bool relayed : {false, true}) {
      remote.on_node(relayed ? "POST" : "GET", "/send_tx", FakeAnswer{c.status, c.body, "text/plain"});
      ::testing::internal::CaptureStdout();
      const auto got = relayed ? node_request("POST", "/send_tx", std::string_view("{}")) : node_request("GET", "/send_tx");
      const std::string console = ::testing::internal::GetCapturedStdout();
      ASSERT_FALSE(got) << c.status;
      EXPECT_EQ(got.error(), kRejected + c.shown);
      EXPECT_EQ(console, "⚠️ [RESEAU] Le nœud seed.orba a rejeté la requête (HTTP " + c.status_text + ") : " + c.body +
                             "\n");
    }
  }
}

TEST_F(NodeRequestTest, SuccessCoversTheWhole2xxRange) {
  // Includes 299, the top of the range, and 204, whose empty text is a success and not a missing
  // answer.
  for (const int status : {200, 201, 202, 204, 299}) {
    remote.on_node("GET", "/supply", FakeAnswer{status, status == 204 ? "" : "42"});
    const auto got = node_request("GET", "/supply");
    ASSERT_TRUE(got) << status << ": " << got.error();
    EXPECT_EQ(*got, status == 204 ? "" : "42");
  }
}

TEST_F(NodeRequestTest, RemoteBodyIsCleanedAndShortenedOnTheConsoleOnly) {
  // Terminal escape sequences, a very long run and a line break: printed as it stands, this could
  // retitle or clear the terminal and forge extra lines.
  const std::string hostile = "\x1b]0;titre\x07\x1b[2J" + std::string(5000, 'z') + "\nfin";
  remote.on_node("GET", "/info", FakeAnswer{400, hostile, "text/plain"});
  // Has to come before the capture, or the download message would be a second line and break the
  // check for one.
  relay_entry(remote.seed_data_text(), remote.relay_public_key_hex());
  ::testing::internal::CaptureStdout();
  const auto got = node_request("GET", "/info");
  const std::string console = ::testing::internal::GetCapturedStdout();
  ASSERT_FALSE(got);
  // The caller still gets the body byte for byte; cleaning and shortening apply to the console.
  EXPECT_EQ(got.error(), kRejected + hostile);

  ASSERT_FALSE(console.empty());
  EXPECT_EQ(console.find('\x1b'), std::string::npos);
  EXPECT_EQ(console.find('\x07'), std::string::npos);
  // The first line break found is also the last character, so the body's own one did not get
  // through.
  EXPECT_EQ(console.find('\n'), console.size() - 1);  // one line
  EXPECT_LT(console.size(), 1000u);
  EXPECT_NE(console.find("…"), std::string::npos);
}

TEST_F(NodeRequestTest, AnswerTextFollowsTheDeclaredCharset) {
  // Byte E9 is é in ISO-8859-1. The second answer declares no charset and is read as UTF-8, where
  // a lone E9 is invalid and becomes U+FFFD.
  remote.on_node("GET", "/l2/status/x", FakeAnswer{200, "actif \xE9t\xE9", "text/plain; charset=ISO-8859-1"});
  remote.on_node("GET", "/l2/status/y", FakeAnswer{200, "actif \xE9t\xE9", "text/plain"});
  EXPECT_EQ(*node_request("GET", "/l2/status/x"), "actif été");
  EXPECT_EQ(*node_request("GET", "/l2/status/y"), "actif \xEF\xBF\xBDt\xEF\xBF\xBD");
}

TEST_F(NodeRequestTest, BodyCutShortCountsAsTheEmptyText) {
  const struct {
    std::string raw;
    bool ok;
    std::string text;  // the result, or the error
  } cases[] = {
      {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"blocks\":", true, ""},
      {"HTTP/1.1 404 Not Found\r\nContent-Length: 50\r\n\r\nabsent", false, kRejected + "HTTP 404"},
      {"HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\n{\"a\":1}", true, "{\"a\":1}"},
  };
  for (const auto& c : cases) {
    const testing::ScriptedServer scripted(c.raw);
    relay_entry(scripted.host() + ":relay", remote.relay_public_key_hex());
    const auto got = node_request("GET", "/info");
    ASSERT_EQ(got.ok(), c.ok) << c.raw;
    EXPECT_EQ(c.ok ? *got : got.error(), c.text) << c.raw;
  }
}

TEST_F(NodeRequestTest, AnswerWithoutAStatusLineIsATransportError) {
  // One server sends nothing, the other a line that is not HTTP; without a status there is neither
  // a success nor a rejection to report.
  for (const std::string raw : {"", "garbage\r\n\r\n"}) {
    const testing::ScriptedServer scripted(raw);
    relay_entry(scripted.host() + ":relay", remote.relay_public_key_hex());
    ::testing::internal::CaptureStdout();
    const auto got = node_request("GET", "/info");
    const std::string console = ::testing::internal::GetCapturedStdout();
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), kRoutingError);
    EXPECT_NE(console.find("Erreur de connexion brute avec seed.orba"), std::string::npos) << console;
  }
}

// A head that never completes, or framing that cannot be read, is no answer:
// the routing error, never a 2xx with the empty text.
TEST_F(NodeRequestTest, IncompleteHeadOrBrokenFramingIsTheRoutingError) {
  std::string huge_head = "HTTP/1.1 200 OK\r\n";
  while (huge_head.size() < (std::size_t{2} << 20)) huge_head += "X-Fill: " + std::string(1000, 'a') + "\r\n";
  // The head ends properly and a complete body follows, so its size is the one thing wrong with
  // it.
  huge_head += "Content-Length: 2\r\n\r\n{}";
  // The reset inside the body differs from an early close: a reset is a connection error, whereas
  // a body that merely stops is read as empty text, as the next test shows. Bad framing, such as a
  // negative length or an unreadable chunk size, counts as a connection error too.
  const struct {
    std::string name;
    std::string raw;
    testing::ScriptedEnd end;
  } cases[] = {
      {"status line then silence", "HTTP/1.1 200 OK\r\n", testing::ScriptedEnd::Stall},
      {"status line then close", "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n", testing::ScriptedEnd::Close},
      {"reset inside the head", "HTTP/1.1 200 OK\r\nContent-Ty", testing::ScriptedEnd::Reset},
      {"2 MiB of headers", huge_head, testing::ScriptedEnd::Close},
      {"negative length", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n{\"a\":1}", testing::ScriptedEnd::Close},
      {"reset inside the body",
       "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"blocks\":", testing::ScriptedEnd::Reset},
      {"broken chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n{}\r\n0\r\n\r\n",
       testing::ScriptedEnd::Close},
  };
  for (const auto& c : cases) {
    const testing::ScriptedServer scripted(c.raw, c.end);
    relay_entry(scripted.host() + ":relay", remote.relay_public_key_hex());
    ::testing::internal::CaptureStdout();
    const auto got = node_request("POST", "/send_tx", std::string_view("{}"));
    const std::string console = ::testing::internal::GetCapturedStdout();
    ASSERT_FALSE(got) << c.name << ": " << *got;
    EXPECT_EQ(got.error(), kRoutingError) << c.name;
    EXPECT_NE(console.find("Erreur de connexion brute avec seed.orba"), std::string::npos) << c.name << console;
  }
}

// After a complete head, a body that stops coming (closed early, or silent
// until the timeout) is read as the empty text.
TEST_F(NodeRequestTest, BodyStoppedAfterACompleteHeadIsTheEmptyText) {
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"blocks\":";
  // The chunk delivers its 5 announced bytes, but neither the line end after it nor the closing
  // zero chunk follows, so the body is incomplete.
  const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n{\"a\":";
  // The stalled case lasts until the request timeout; the closed one ends at once. Both have a
  // complete 200 head and therefore succeed.
  for (const auto& [raw, end] :
       {std::pair{head, testing::ScriptedEnd::Stall}, std::pair{chunked, testing::ScriptedEnd::Close}}) {
    const testing::ScriptedServer scripted(raw, end);
    relay_entry(scripted.host() + ":relay", remote.relay_public_key_hex());
    const auto got = node_request("GET", "/info");
    ASSERT_TRUE(got) << raw << static_cast<int>(end) << got.error();
    EXPECT_EQ(*got, "");
  }
}

TEST_F(NodeRequestTest, UnreachableRelayIsTheRoutingErrorWithAConsoleLine) {
  const std::uint16_t closed = testing::closed_loopback_port();
  relay_entry("127.0.0.1:" + std::to_string(closed) + ":relay", remote.relay_public_key_hex());
  ::testing::internal::CaptureStdout();
  const auto got = node_request("GET", "/info");
  const std::string console = ::testing::internal::GetCapturedStdout();
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), kRoutingError);
  // rfind with position 0 can match at the start alone, so this checks a prefix; the text after it
  // is the transport error, which is left open.
  EXPECT_EQ(console.rfind("⚠️ [RESEAU] Erreur de connexion brute avec seed.orba : ", 0), 0u) << console;
  EXPECT_EQ(console.find('\n'), console.size() - 1);
}

TEST_F(NodeRequestTest, StalledRelayTimesOutIntoTheRoutingError) {
  const testing::SilentServer silent;
  relay_entry(silent.host() + ":relay", remote.relay_public_key_hex());
  ::testing::internal::CaptureStdout();
  const auto got = node_request("POST", "/send_tx", std::string_view("{}"));
  const std::string console = ::testing::internal::GetCapturedStdout();
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), kRoutingError);
  EXPECT_NE(console.find("Erreur de connexion brute avec seed.orba"), std::string::npos) << console;
  // The cause appears on the console, while the caller gets the same general routing error as for
  // other connection failures.
  EXPECT_NE(console.find("Timeout"), std::string::npos) << console;
}

// A download that trickles below its pace gives up the node road with the
// routing error instead of holding it; one at its pace is taken whole.
TEST_F(NodeRequestTest, ADownloadBelowItsPaceIsTheRoutingError) {
  relay_entry(remote.host() + ":relay", remote.relay_public_key_hex());
  FakeAnswer slow{200, std::string(20'000, 'd')};
  slow.trickle = 50ms;  // about 40 kB/s
  remote.on_node("GET", "/sync_blocks", slow);

  ::testing::internal::CaptureStdout();
  const auto cut = node_download("/sync_blocks", 1 << 20, TransferPace{100ms, 400'000, 10s});
  const std::string console = ::testing::internal::GetCapturedStdout();
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error(), kRoutingError);
  EXPECT_NE(console.find("Erreur de connexion brute avec seed.orba : transfert trop lent"), std::string::npos)
      << console;

  const auto whole = node_download("/sync_blocks", 1 << 20, TransferPace{100ms, 4'000, 10s});
  ASSERT_TRUE(whole) << whole.error();
  EXPECT_EQ(whole->size(), 20'000u);
  // The request that follows is served.
  remote.on_node("GET", "/info", FakeAnswer{200, R"({"blocks":1})"});
  EXPECT_TRUE(node_request("GET", "/info"));
}

TEST_F(NodeRequestTest, RequestsInFlightAreServedOneAfterTheOther) {
  std::mutex mutex;
  std::condition_variable arrived_signal;
  bool arrived = false;
  // Signals as soon as the request is at the node, then has the answer held back for 300 ms. In
  // that window the other calls are started.
  remote.on_node("GET", "/slow", [&](const RecordedRequest&) {
    {
      std::lock_guard guard(mutex);
      arrived = true;
    }
    arrived_signal.notify_all();
    return FakeAnswer{200, "slow", "application/json", 300ms};
  });
  remote.on_node("GET", "/fast", FakeAnswer{200, "fast"});
  remote.on_node("POST", "/send_tx", FakeAnswer{200, "sent"});
  // With the map filled, none of the calls below needs a download, so the order is not disturbed
  // by one.
  ASSERT_TRUE(node_request("GET", "/fast"));  // directory in place
  remote.clear_requests();

  auto slow = std::async(std::launch::async, [] { return node_request("GET", "/slow"); });
  {
    std::unique_lock lock(mutex);
    // The predicate covers a signal given before the wait began, and the 10 s limit turns a
    // request that never arrives into a failure instead of a hang.
    ASSERT_TRUE(arrived_signal.wait_for(lock, 10s, [&] { return arrived; }));
  }
  // Both start while the slow one is held up at the node.
  auto fast = std::async(std::launch::async, [] { return node_request("GET", "/fast"); });
  auto relayed = std::async(std::launch::async, [] { return node_request("POST", "/send_tx", std::string_view("{}")); });
  // Found in the map without a download, so it adds no request; it is here to show that a lookup
  // also completes while requests are in flight.
  auto resolved = std::async(std::launch::async, [] { return resolve_ons_domain("seed.orba"); });
  EXPECT_EQ(*slow.get(), "slow");
  EXPECT_EQ(*fast.get(), "fast");
  EXPECT_EQ(*relayed.get(), "sent");
  EXPECT_TRUE(resolved.get());

  const auto seen = to_node();
  ASSERT_EQ(seen.size(), 3u);
  // Only the first place is fixed. The fast and the relayed request may come in either order, so
  // the loop below compares neighbours by time and not by name.
  EXPECT_EQ(seen[0].target, "/api/slow");
  // Each reached the node only after the one before had its answer.
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i].received_at, seen[i - 1].answered_at) << i;
}

}  // namespace
}  // namespace orbanite
