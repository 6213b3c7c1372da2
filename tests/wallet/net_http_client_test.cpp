/*
 * Runs the HTTP client against a scripted server on this machine and checks both what arrives
 * there and what the caller gets back. Routes are registered without the "/api" prefix that
 * request URLs carry. An answer of any tested status is a success, while a refused connection, a
 * silence, an oversized body or a transfer below its pace is an error. One case lies between: a
 * body cut by the timeout comes back as an answer marked incomplete. Further tests cover the
 * shared connection pool, concurrent use and the guard that keeps tests on this machine.
 */
#include "wallet/net/http_client.h"

#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>
#include <string>

#include "tests/support/fake_remote.h"

namespace orbanite {
namespace {

using namespace std::chrono_literals;
using testing::FakeAnswer;
using testing::FakeRemote;

class HttpClientTest : public ::testing::Test {
 protected:
  FakeRemote remote;
  HttpClient client{2s};

  HttpRequest request(HttpMethod method, const std::string& path) {
    HttpRequest r;
    r.method = method;
    r.url = remote.base_url() + path;
    return r;
  }
};

TEST_F(HttpClientTest, SendsEachMethodAsAsked) {
  remote.on_node("GET", "/info", FakeAnswer{200, R"({"blocks":3})"});
  remote.on_node("DELETE", "/order/ab12", FakeAnswer{204, ""});
  remote.on_node("POST", "/order", FakeAnswer{201, "ok", "text/plain; charset=utf-8"});

  const auto got = client.send(request(HttpMethod::Get, "/api/info"));
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(got->status, 200);
  EXPECT_EQ(got->body, R"({"blocks":3})");
  // The route gave no content type, so this is the one FakeAnswer fills in.
  EXPECT_EQ(got->content_type, "application/json");

  auto deleted = request(HttpMethod::Delete, "/api/order/ab12");
  // A body set on a DELETE must be dropped; the recorded request is checked for an empty one
  // below.
  deleted.body = "ignored";
  ASSERT_TRUE(client.send(deleted));

  auto posted = request(HttpMethod::Post, "/api/order");
  posted.headers.emplace_back("Content-Type", "application/json");
  posted.body = R"({"id":"ab12"})";
  const auto answer = client.send(posted);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 201);
  EXPECT_EQ(answer->content_type, "text/plain; charset=utf-8");

  const auto seen = remote.requests();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[1].method, "DELETE");
  EXPECT_EQ(seen[1].body, "");
  EXPECT_EQ(seen[2].method, "POST");
  EXPECT_EQ(seen[2].body, R"({"id":"ab12"})");
  EXPECT_EQ(seen[2].header("Content-Type"), "application/json");
}

TEST_F(HttpClientTest, LargePostGoesWithoutWaitingForContinue) {
  remote.on_node("POST", "/send_tx", FakeAnswer{200, "ok"});
  auto posted = request(HttpMethod::Post, "/api/send_tx");
  posted.headers.emplace_back("Content-Type", "application/json");
  // 3 << 20 is 3,145,728 bytes, large enough for an HTTP library to announce the body with
  // "Expect: 100-continue" and wait for a go-ahead. The recorded request must lack that header.
  posted.body = std::string(3 << 20, 'q');
  ASSERT_TRUE(client.send(posted));
  const auto seen = remote.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].header("Expect"), "");
  EXPECT_EQ(seen[0].body.size(), std::size_t{3} << 20);
}

TEST_F(HttpClientTest, PostWithoutBodySendsAnEmptyOne) {
  remote.on_node("POST", "/mine", FakeAnswer{200, "ok"});
  ASSERT_TRUE(client.send(request(HttpMethod::Post, "/api/mine")));
  const auto seen = remote.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].body, "");
  // An explicit zero length tells the server that the body is empty, so it does not wait for one.
  EXPECT_EQ(seen[0].header("Content-Length"), "0");
}

TEST_F(HttpClientTest, AnyStatusIsAnAnswerNotATransportError) {
  // Registering the same path again replaces its answer. The 301 must come back as it is, with its
  // own body, and not be followed.
  for (const int status : {201, 301, 404, 500, 503}) {
    remote.on_node("GET", "/s", FakeAnswer{status, "body " + std::to_string(status)});
    const auto got = client.get(remote.base_url() + "/api/s");
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(got->status, status);
    EXPECT_EQ(got->body, "body " + std::to_string(status));
  }
}

TEST_F(HttpClientTest, AnswerBeyondTheCapIsATransportError) {
  // The second argument caps the body in bytes and is inclusive: 4096 pass, 4097 do not.
  const HttpClient capped(2s, 4096);
  remote.on_node("GET", "/exact", FakeAnswer{200, std::string(4096, 'a')});
  remote.on_node("GET", "/over", FakeAnswer{200, std::string(4097, 'a')});
  // An error status does not lift the cap, and a body far beyond it fails just like one a single
  // byte over.
  remote.on_node("GET", "/far", FakeAnswer{500, std::string(1 << 20, 'a')});

  const auto exact = capped.get(remote.base_url() + "/api/exact");
  ASSERT_TRUE(exact) << exact.error();
  EXPECT_EQ(exact->body.size(), 4096u);
  for (const char* path : {"/api/over", "/api/far"}) {
    const auto over = capped.get(remote.base_url() + path);
    ASSERT_FALSE(over) << path;
    EXPECT_NE(over.error().find("trop volumineuse"), std::string::npos) << over.error();
  }
}

// A request may take an answer larger than its client's cap, and a long
// transfer outlasts the timeout as long as its bytes keep coming, while a
// silence as long as the timeout still ends it.
TEST_F(HttpClientTest, ALongTransferHasItsOwnCapAndOnlyASilenceEndsIt) {
  const HttpClient capped(2s, 4096);
  remote.on_node("GET", "/big", FakeAnswer{200, std::string(10'000, 'a')});
  HttpRequest big = request(HttpMethod::Get, "/api/big");
  // Still under the client's cap of 4096, so 10,000 bytes are refused; the same request passes
  // once it carries its own limit.
  EXPECT_FALSE(capped.send(big));
  big.max_answer_bytes = 10'000;
  const auto taken = capped.send(big);
  ASSERT_TRUE(taken) << taken.error();
  EXPECT_EQ(taken->body.size(), 10'000u);

  // Ten pieces 300 ms apart: three seconds against a 2 s timeout.
  FakeAnswer slow{200, std::string(50'000, 'b')};
  slow.trickle = 300ms;
  remote.on_node("GET", "/slow", slow);
  HttpRequest download = request(HttpMethod::Get, "/api/slow");
  download.max_answer_bytes = 1 << 20;
  const auto cut = capped.send(download);
  ASSERT_TRUE(cut) << cut.error();
  // The answer had begun, so send succeeds with what came in time. Callers must look at
  // body_complete before using the body.
  EXPECT_FALSE(cut->body_complete) << "an answer that outlasts the timeout is cut";
  // Now the 2 s limit applies to the gaps between pieces, 300 ms here, and no longer to the total
  // of about three seconds.
  download.long_transfer = true;
  const auto whole = capped.send(download);
  ASSERT_TRUE(whole) << whole.error();
  ASSERT_TRUE(whole->body_complete) << whole->body_error;
  EXPECT_EQ(whole->body, std::string(50'000, 'b'));

  const testing::SilentServer silent;
  HttpRequest silence;
  silence.url = "http://" + silent.host() + "/";
  silence.long_transfer = true;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(capped.send(silence));
  // The timeout is 2 s; the wider bound leaves room for a slow machine while still catching a
  // request that hangs.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

// A paced transfer fails once its average over a window, or over the whole
// transfer past the grace, falls below the rate; at the pace it completes.
TEST_F(HttpClientTest, APacedTransferEndsWhenItFallsShortOfItsPace) {
  // 50,000 bytes in ten pieces 100 ms apart: about 50 kB/s for a second.
  FakeAnswer slow{200, std::string(50'000, 'c')};
  slow.trickle = 100ms;
  remote.on_node("GET", "/slow", slow);
  // A pace is a window, a rate in bytes per second and a grace. In the last two cases the window
  // of 10 s outlasts the transfer, so only the whole is judged: 50,000 bytes at 100,000 per second
  // allow 0.5 s. The transfer takes about 1 s, which fails with no grace and passes with 2 s of
  // it.
  const struct {
    std::string why;
    TransferPace pace;
    bool completes;
  } cases[] = {
      {"no pace", {}, true},
      {"at the pace", {200ms, 10'000, 10s}, true},
      {"a window short of the rate", {200ms, 200'000, 10s}, false},
      {"the whole too slow for its size", {10s, 100'000, 0ms}, false},
      {"the whole within grace and size", {10s, 100'000, 2s}, true},
  };
  for (const auto& c : cases) {
    HttpRequest download = request(HttpMethod::Get, "/api/slow");
    // Set for all cases, so a failure comes from the pace and not from the client's limit on the
    // total time.
    download.long_transfer = true;
    download.pace = c.pace;
    const auto got = client.send(download);
    if (c.completes) {
      ASSERT_TRUE(got) << c.why << ": " << got.error();
      EXPECT_TRUE(got->body_complete) << c.why << ": " << got->body_error;
      EXPECT_EQ(got->body.size(), 50'000u) << c.why;
    } else {
      // Falling short of the pace is a transport error, unlike the timeout cut above, which
      // returns an incomplete answer.
      ASSERT_FALSE(got) << c.why;
      EXPECT_NE(got.error().find("transfert trop lent"), std::string::npos) << c.why << ": " << got.error();
    }
  }
}

TEST_F(HttpClientTest, ClientsShareOneConnectionPool) {
  remote.on_node("GET", "/info", FakeAnswer{200, "{}"});
  // Built with another timeout on purpose: differing settings must not split the pool.
  const HttpClient other(5s);
  ASSERT_TRUE(client.get(remote.base_url() + "/api/info"));
  ASSERT_TRUE(other.get(remote.base_url() + "/api/info"));
  ASSERT_TRUE(http_client().get(remote.base_url() + "/api/info"));
  const auto seen = remote.requests();
  ASSERT_EQ(seen.size(), 3u);
  // The same client-side port: one kept-alive connection served all three.
  EXPECT_EQ(seen[0].remote_port, seen[1].remote_port);
  EXPECT_EQ(seen[1].remote_port, seen[2].remote_port);
}

TEST_F(HttpClientTest, ConcurrentRequestsEachGetTheirOwnAnswer) {
  // Echoes the recorded path, which keeps the query but not "/api", so the body tells which
  // request it belongs to.
  remote.on_node("GET", "/echo", [](const testing::RecordedRequest& r) { return FakeAnswer{200, r.path}; });
  constexpr int kThreads = 8;
  constexpr int kRequests = 25;
  std::vector<std::thread> threads;
  // Counted atomically and checked after the joins, as several threads may find a mismatch at
  // once.
  std::atomic<int> wrong{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const HttpClient own(2s);
      for (int i = 0; i < kRequests; ++i) {
        // Numbers cannot collide between threads, since i stays below 1000: thread 3, request 12
        // asks for n=3012.
        const std::string path = "/echo?n=" + std::to_string(t * 1000 + i);
        // Odd requests use the thread's own client and even ones the shared one, so both kinds run
        // at the same time.
        const auto got = (i % 2 ? own : http_client()).get(remote.base_url() + "/api" + path);
        if (!got || got->body != path) ++wrong;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(remote.requests().size(), std::size_t{kThreads * kRequests});
}

TEST(HttpClientFailures, ClosedPortAndSilentServerAreTransportErrors) {
  const HttpClient client(500ms);
  // Nothing listens on this port, so the error must name the connect step. The silent server below
  // accepts the other path, where the wait runs out.
  const auto closed = client.get("http://127.0.0.1:" + std::to_string(testing::closed_loopback_port()) + "/");
  ASSERT_FALSE(closed);
  EXPECT_NE(closed.error().find("connect"), std::string::npos) << closed.error();

  const testing::SilentServer silent;
  const auto stalled = client.get("http://" + silent.host() + "/");
  ASSERT_FALSE(stalled);
  EXPECT_NE(stalled.error().find("Timeout"), std::string::npos) << stalled.error();
}

TEST(HttpClientFailures, OnlyHttpAndHttpsAreSpoken) {
  const HttpClient client(500ms);
  // These URLs point to loopback, so the guard on remote hosts has no reason to stop them and the
  // refusal must come from the scheme.
  for (const char* url : {"file://127.0.0.1/etc/passwd", "ftp://127.0.0.1/", "gopher://127.0.0.1/"}) {
    EXPECT_FALSE(client.get(url)) << url;
  }
}

TEST(LoopbackGuard, TellsLoopbackFromEverythingElse) {
  const struct {
    std::string url;
    bool loopback;
  } cases[] = {
      {"http://127.0.0.1:8100/api/info", true},
      {"http://127.8.9.10/", true},
      {"http://localhost:80/x", true},
      {"http://LOCALHOST/", true},
      {"http://[::1]:5000/", true},
      {"http://user@127.0.0.1/", true},
      {"http://seed.orbanite.network/ons/directory", false},
      {"https://api.binance.com/api/v3/ticker/price?symbol=BTCUSDT", false},
      {"http://10.0.0.1/", false},
      {"http://0.0.0.0/", false},
      {"http://127.0.0.1.evil.example/", false},
      {"http://127.0.0.1@evil.example/", false},
      {"http://[::2]/", false},
      {"no scheme", false},
  };
  for (const auto& c : cases) EXPECT_EQ(testing::is_loopback_url(c.url), c.loopback) << c.url;
}

TEST(LoopbackGuard, RequestOffTheMachineFailsTheTestAndIsNotSent) {
  const HttpClient client(500ms);
  // 0.0.0.0 reaches this machine itself should the guard ever let it through.
  const std::string url = "http://0.0.0.0:" + std::to_string(testing::closed_loopback_port()) + "/";
  // Starts as a failure with other words, so finding "refusée" below proves that get returned its
  // own error.
  Result<HttpResponse> got = fail("not sent");
  // The guard also fails the running test; this macro catches that one expected failure and itself
  // fails if none with this text occurs.
  EXPECT_NONFATAL_FAILURE(got = client.get(url), "off this machine");
  ASSERT_FALSE(got);
  EXPECT_NE(got.error().find("refusée"), std::string::npos) << got.error();
}

}  // namespace
}  // namespace orbanite
