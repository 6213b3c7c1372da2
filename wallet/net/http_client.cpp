#include "wallet/net/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "wallet/net/settings.h"

namespace orbanite {
namespace {

// curl_global_init is not thread-safe and must run once, before any handle.
// DNS answers and TLS sessions are shared through a share handle. Live
// connections stay with the easy handle that opened them (libcurl does not
// support sharing them between concurrent threads), so finished handles go
// back to an idle pool and the next request, from any client, reuses one
// with its connections. All of it lives as long as the process.
struct CurlRuntime {
  CURLSH* share = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;
  std::mutex pool_lock;
  std::vector<CURL*> idle;
};

constexpr std::size_t kMaxIdleHandles = 8;

void lock_share(CURL*, curl_lock_data data, curl_lock_access, void* user) {
  static_cast<CurlRuntime*>(user)->locks[static_cast<std::size_t>(data)].lock();
}
void unlock_share(CURL*, curl_lock_data data, void* user) {
  static_cast<CurlRuntime*>(user)->locks[static_cast<std::size_t>(data)].unlock();
}

CurlRuntime& curl_runtime() {
  static CurlRuntime* runtime = [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    auto* made = new CurlRuntime;
    made->share = curl_share_init();
    if (made->share) {
      curl_share_setopt(made->share, CURLSHOPT_LOCKFUNC, lock_share);
      curl_share_setopt(made->share, CURLSHOPT_UNLOCKFUNC, unlock_share);
      curl_share_setopt(made->share, CURLSHOPT_USERDATA, made);
      curl_share_setopt(made->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
      curl_share_setopt(made->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }
    return made;
  }();
  return *runtime;
}

// An easy handle taken from the idle pool (or made) and given back, with its
// connections, when the request is done.
class PooledHandle {
 public:
  explicit PooledHandle(CurlRuntime& runtime) : runtime_(runtime) {
    {
      std::lock_guard guard(runtime_.pool_lock);
      if (!runtime_.idle.empty()) {
        handle_ = runtime_.idle.back();
        runtime_.idle.pop_back();
      }
    }
    if (!handle_) handle_ = curl_easy_init();
  }
  ~PooledHandle() {
    if (!handle_) return;
    // Options go; live connections and caches stay.
    curl_easy_reset(handle_);
    std::lock_guard guard(runtime_.pool_lock);
    if (runtime_.idle.size() < kMaxIdleHandles) {
      runtime_.idle.push_back(handle_);
      return;
    }
    curl_easy_cleanup(handle_);
  }
  PooledHandle(const PooledHandle&) = delete;
  PooledHandle& operator=(const PooledHandle&) = delete;
  CURL* get() const { return handle_; }

 private:
  CurlRuntime& runtime_;
  CURL* handle_ = nullptr;
};

std::atomic<bool (*)(std::string_view)> guard_url{nullptr};
std::atomic<bool (*)(const sockaddr*)> guard_address{nullptr};

curl_socket_t open_guarded_socket(void*, curlsocktype, curl_sockaddr* address) {
  const auto allow = guard_address.load();
  if (allow && !allow(&address->addr)) return CURL_SOCKET_BAD;
  return socket(address->family, address->socktype, address->protocol);
}

struct AnswerSink {
  std::string body;
  std::size_t limit = 0;
  bool overflowed = false;
};

std::size_t write_answer(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<AnswerSink*>(user);
  const std::size_t bytes = size * count;
  if (bytes > sink->limit - sink->body.size()) {
    sink->overflowed = true;
    return 0;  // makes curl stop with a write error
  }
  sink->body.append(data, bytes);
  return bytes;
}

// Follows the header block: complete once the blank line after the final
// status's headers has come (an interim "100 Continue" block starts over).
std::size_t read_header_line(char* data, std::size_t size, std::size_t count, void* user) {
  auto* complete = static_cast<bool*>(user);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/"))
    *complete = false;
  else if (line == "\r\n" || line == "\n")
    *complete = true;
  return size * count;
}

// After a complete head, the errors that only say the body stopped coming
// (the connection closed early, the time ran out). Every other one (a reset,
// broken chunk framing, a body that does not decode) leaves no answer.
bool is_body_cut_short(CURLcode code) { return code == CURLE_PARTIAL_FILE || code == CURLE_OPERATION_TIMEDOUT; }

// Follows a paced transfer from libcurl's progress calls; stops it (a
// non-zero return) when the pace falls short.
struct PaceWatch {
  using Clock = std::chrono::steady_clock;
  TransferPace pace;
  Clock::time_point started = Clock::now();
  Clock::time_point window_start{};  // from the first byte of the answer
  curl_off_t window_bytes = 0;
  bool too_slow = false;

  // At least `rate` bytes a second over `elapsed`.
  bool enough(curl_off_t bytes, Clock::duration elapsed) const {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    const long double needed = static_cast<long double>(pace.min_bytes_per_second) * ms / 1000.0L;
    return static_cast<long double>(bytes) >= needed;
  }
};

int watch_pace(void* user, curl_off_t download_total, curl_off_t download_now, curl_off_t, curl_off_t) {
  auto* watch = static_cast<PaceWatch*>(user);
  if (download_now <= 0) return 0;  // before the answer: the connection and silence limits
  const auto now = PaceWatch::Clock::now();
  if (watch->window_start == PaceWatch::Clock::time_point{}) {
    watch->window_start = now;
    watch->window_bytes = download_now;
  }
  if (now - watch->window_start >= watch->pace.window) {
    if (!watch->enough(download_now - watch->window_bytes, now - watch->window_start)) watch->too_slow = true;
    watch->window_start = now;
    watch->window_bytes = download_now;
  }
  // The whole transfer: the grace, then the size at the slowest rate.
  const curl_off_t size = std::max(download_total, download_now);
  const auto spent = now - watch->started;
  if (spent > watch->pace.grace && !watch->enough(size, spent - watch->pace.grace)) watch->too_slow = true;
  return watch->too_slow ? 1 : 0;
}

struct ListFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

HttpClient::HttpClient(std::chrono::milliseconds timeout, std::size_t max_answer_bytes)
    : timeout_(timeout), max_answer_bytes_(max_answer_bytes) {
  curl_runtime();
}

Result<HttpResponse> HttpClient::send(const HttpRequest& request) const {
  if (const auto allow = guard_url.load(); allow && !allow(request.url))
    return fail("adresse refusée hors de la machine : " + request.url);

  CurlRuntime& runtime = curl_runtime();
  PooledHandle easy(runtime);
  if (!easy.get()) return fail("client HTTP indisponible");
  CURL* handle = easy.get();

  std::unique_ptr<curl_slist, ListFree> headers;
  auto add_header = [&headers](const std::string& line) {
    curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
    if (grown) {
      headers.release();
      headers.reset(grown);
    }
  };
  for (const auto& [name, value] : request.headers) add_header(name + ": " + value);

  const std::size_t limit = request.max_answer_bytes > 0 ? request.max_answer_bytes : max_answer_bytes_;
  AnswerSink sink;
  sink.limit = limit;
  char error_text[CURL_ERROR_SIZE] = {0};
  bool headers_complete = false;

  curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(handle, CURLOPT_SHARE, runtime.share);
  // Worker threads: no SIGALRM-based DNS timeouts.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  if (request.long_transfer) {
    // Less than a byte a second over the timeout counts as a stall.
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout_.count()));
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME,
                     static_cast<long>(std::max<std::int64_t>(1, (timeout_.count() + 999) / 1000)));
  } else {
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout_.count()));
  }
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, write_answer);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, read_header_line);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &headers_complete);
  if (static_cast<curl_off_t>(limit) > 0)
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limit));
  if (guard_address.load()) curl_easy_setopt(handle, CURLOPT_OPENSOCKETFUNCTION, open_guarded_socket);
  PaceWatch pace_watch{request.pace};
  if (request.pace.min_bytes_per_second > 0) {
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, watch_pace);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &pace_watch);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  }

  switch (request.method) {
    case HttpMethod::Get:
      curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
      break;
    case HttpMethod::Delete:
      curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, "DELETE");
      break;
    case HttpMethod::Post: {
      static const std::string kEmpty;
      const std::string& body = request.body ? *request.body : kEmpty;
      curl_easy_setopt(handle, CURLOPT_POST, 1L);
      curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
      curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.data());
      // Large bodies would otherwise wait for "100 Continue" from the server.
      add_header("Expect:");
      break;
    }
  }
  if (headers) curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());

  const CURLcode code = curl_easy_perform(handle);
  if (pace_watch.too_slow)
    return fail("transfert trop lent (moins de " + std::to_string(request.pace.min_bytes_per_second) +
                " octets par seconde)");
  if (sink.overflowed || code == CURLE_FILESIZE_EXCEEDED)
    return fail("réponse trop volumineuse (plus de " + std::to_string(limit) + " octets)");
  // The connection may close inside the head without curl calling it an error.
  if (code == CURLE_OK && !headers_complete) return fail("réponse interrompue avant la fin des en-têtes");
  HttpResponse response;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &response.status);
  const char* content_type = nullptr;
  if (curl_easy_getinfo(handle, CURLINFO_CONTENT_TYPE, &content_type) == CURLE_OK && content_type)
    response.content_type = content_type;
  if (code != CURLE_OK) {
    std::string description = curl_easy_strerror(code);
    if (error_text[0] != '\0') description += " (" + std::string(error_text) + ")";
    // A head that never completed, or a stream that broke in another way
    // than stopping, is no answer at all: the request failed.
    if (response.status == 0 || !headers_complete || !is_body_cut_short(code)) return fail(description);
    response.body_complete = false;
    response.body_error = std::move(description);
    return response;
  }
  response.body = std::move(sink.body);
  return response;
}

Result<HttpResponse> HttpClient::get(std::string_view url) const {
  HttpRequest request;
  request.url = std::string(url);
  return send(request);
}

HttpClient build_http_client(std::chrono::milliseconds timeout) { return HttpClient(timeout); }

// Never destroyed: tasks still running when the window closes may use it
// while the process ends.
const HttpClient& HTTP_CLIENT() {
  static const HttpClient* const shared = new HttpClient(build_http_client(net_settings().request_timeout));
  return *shared;
}

const HttpClient& http_client() { return HTTP_CLIENT(); }

void install_connection_guard(ConnectionGuard guard) {
  guard_url.store(guard.allow_url);
  guard_address.store(guard.allow_address);
}

}  // namespace orbanite
