// HTTP over libcurl (OpenSSL, system CA bundle, host verification). Calls
// block: they are made from tasks on worker threads. Every client of the
// process shares one pool of connections, DNS answers and TLS sessions.
// Proxies come from the usual environment variables, as libcurl reads them.
#pragma once

#include <sys/socket.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "primitives/common/result.h"

namespace orbanite {

enum class HttpMethod { Get, Post, Delete };

// The slowest pace a transfer may keep once its answer starts: over every
// `window` at least `min_bytes_per_second` on average, and in all no longer
// than `grace` plus its size at that rate (the declared length, or what has
// come so far when none is declared). A transfer that falls short fails
// with a transport error. A rate of 0 sets no pace.
struct TransferPace {
  std::chrono::milliseconds window{0};
  std::uint64_t min_bytes_per_second = 0;
  std::chrono::milliseconds grace{0};
};

struct HttpRequest {
  HttpMethod method = HttpMethod::Get;
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  // Sent with POST only; a POST without one sends the empty body.
  std::optional<std::string> body;
  // A download whose length has no bound known ahead (the chain): the
  // client's timeout then bounds the connection and every silence, not the
  // whole transfer.
  bool long_transfer = false;
  // The largest answer taken; 0 keeps the client's own limit.
  std::size_t max_answer_bytes = 0;
  TransferPace pace;
};

struct HttpResponse {
  long status = 0;
  std::string body;          // raw bytes as received
  std::string content_type;  // as declared, empty when absent
  // False when the whole head came but the body then stopped coming (the
  // connection closed early, or the time ran out); the body is then empty
  // and body_error says why. A head that never completed, a reset and
  // broken framing are transport errors instead.
  bool body_complete = true;
  std::string body_error;
};

// Answers larger than this are refused with a transport error rather than
// held in memory.
inline constexpr std::size_t kDefaultMaxAnswerBytes = std::size_t{256} << 20;

class HttpClient {
 public:
  explicit HttpClient(std::chrono::milliseconds timeout, std::size_t max_answer_bytes = kDefaultMaxAnswerBytes);

  // The response whatever its status, or the transport error's description
  // (no connection, timeout or failure before the head ended, a reset,
  // broken framing, TLS failure, answer too large).
  Result<HttpResponse> send(const HttpRequest& request) const;
  Result<HttpResponse> get(std::string_view url) const;

  std::chrono::milliseconds timeout() const { return timeout_; }

 private:
  std::chrono::milliseconds timeout_;
  std::size_t max_answer_bytes_;
};

// A client with its own timeout (the balance refresh's 5-second clients).
HttpClient build_http_client(std::chrono::milliseconds timeout);

// HTTP_CLIENT: the process's shared client, built on first use by
// build_http_client with the request timeout of the settings in force (15
// seconds by default). http_client() is the same client.
const HttpClient& HTTP_CLIENT();
const HttpClient& http_client();

// Consulted before each request and each socket the clients open. The
// program installs none; the test support installs one that refuses every
// address off the machine.
struct ConnectionGuard {
  bool (*allow_url)(std::string_view url) = nullptr;
  bool (*allow_address)(const sockaddr* address) = nullptr;
};
void install_connection_guard(ConnectionGuard guard);

}  // namespace orbanite
