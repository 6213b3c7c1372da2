/*
 * Answers HTTP on one loopback port as sequencer, node, relay and ticker, told apart by the
 * request target. The constructor makes the relay's keys, binds and starts the listener; httplib's
 * threads then pick a handler under one mutex, run it unlocked and append the request to the log.
 * Tests may change routes and read the log while the server runs. Two raw socket servers stand for
 * peers that accept no request, or that send fixed bytes and then close, stall or reset. A guard
 * installed during static initialisation fails a test whose request would leave the machine.
 */
#include "tests/support/fake_remote.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "primitives/aead/aes_gcm.h"
#include "primitives/common/encoding.h"
#include "primitives/kyber/kem.h"
#include "wallet/net/http_client.h"
#include "wallet/net/ons_directory.h"

#include <gtest/gtest.h>

namespace orbanite::testing {
namespace {

using Clock = std::chrono::steady_clock;
using RouteKey = std::pair<std::string, std::string>;  // method, path

// The prefix a relayed next hop must carry. It is only compared and cut off to get the route;
// nothing here connects to it.
constexpr std::string_view kNodeLocalAddress = "http://127.0.0.1:8100";

// substr clamps to the text's length, so a text shorter than the prefix compares unequal instead
// of throwing.
bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

std::string lower(std::string text) {
  // tolower is undefined for negative values, hence the cast to unsigned char before the call.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string without_query(const std::string& path) { return path.substr(0, path.find('?')); }

// The answer is moved into the closure and copied out on each call, so one handler can serve any
// number of requests.
FakeHandler constant(FakeAnswer answer) {
  return [answer = std::move(answer)](const RecordedRequest&) { return answer; };
}

// A query member's value as an unsigned number, 0 when absent or not one.
std::uint64_t query_number(const std::string& path, const std::string& name) {
  const std::size_t query = path.find('?');
  if (query == std::string::npos) return 0;
  std::string_view rest(path);
  rest.remove_prefix(query + 1);
  while (!rest.empty()) {
    const std::size_t amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    // Including the "=" keeps "last_l1" from matching a member called "last_l10". The first member
    // that matches decides the result.
    if (starts_with(pair, name + "=")) {
      try {
        // stoull throws when there are no leading digits and when the value exceeds 64 bits; both
        // end as 0.
        return std::stoull(std::string(pair.substr(name.size() + 1)));
      } catch (...) {
        return 0;
      }
    }
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
  return 0;
}

}  // namespace

// Names are stored in lower case by State::handle, so the lookup lowers its argument too. An
// absent header and an empty one both give an empty string.
std::string RecordedRequest::header(std::string_view name) const {
  const auto found = headers.find(lower(std::string(name)));
  return found == headers.end() ? std::string() : found->second;
}

// A raw transaction is spliced in as it stands, without parsing or escaping, so it has to be valid
// JSON for the entry to be valid. When set it takes the place of `transaction`.
std::string block_entry_json(const FakeBlock& block) {
  return "{\"height\":" + std::to_string(block.height) + ",\"is_l2\":" + (block.is_l2 ? "true" : "false") +
         ",\"micro_index\":" + std::to_string(block.micro_index) + ",\"timestamp\":" +
         std::to_string(block.timestamp) + ",\"transaction\":" +
         (block.raw_transaction_json ? *block.raw_transaction_json : block.transaction.to_json()) + "}";
}

std::string directory_json(const std::map<std::string, std::string>& domains,
                           const std::map<std::string, std::string>& owners) {
  // ordered_json keeps insertion order, so "domains" comes before "owners". Both are created as
  // objects first, so empty maps give {} and not a missing member.
  nlohmann::ordered_json json;
  json["domains"] = nlohmann::ordered_json::object();
  json["owners"] = nlohmann::ordered_json::object();
  for (const auto& [name, value] : domains) json["domains"][name] = value;
  for (const auto& [name, value] : owners) json["owners"][name] = value;
  return json.dump();
}

// Lives on the heap so the server's lambdas and the listener thread can hold a stable pointer to
// it. The port and the relay's keys are written before the listener starts and read without a lock
// afterwards.
struct FakeRemote::State {
  httplib::Server server;
  std::thread listener;
  std::uint16_t port = 0;
  kyber::KeyPair relay;
  std::string relay_public_hex;

  // Guards both route tables, the ticker and directory handlers and the log. It is not held while
  // a handler runs, so a handler may itself call on_node or requests.
  mutable std::mutex mutex;
  std::map<RouteKey, FakeHandler> node;
  std::map<RouteKey, FakeHandler> sequencer;
  FakeHandler ticker;
  FakeHandler directory;
  std::vector<RecordedRequest> log;

  FakeHandler find(const std::map<RouteKey, FakeHandler>& table, const std::string& method,
                   const std::string& path) const {
    std::lock_guard guard(mutex);
    // A route registered with its query wins over the bare path. A request for
    // /sync_blocks?last_l1=3 first seeks that exact text, then /sync_blocks. The handler is
    // returned by copy, so replacing the route does not disturb a call in progress.
    if (auto exact = table.find({method, path}); exact != table.end()) return exact->second;
    if (auto bare = table.find({method, without_query(path)}); bare != table.end()) return bare->second;
    return {};
  }

  // Opens the onion layer as the relay does; fills the relayed fields or
  // says why the envelope is refused.
  void open_envelope(RecordedRequest& request) const {
    // The sealed text moves to `envelope` and the body is emptied, so an envelope refused before
    // its inner data is read is logged with no body.
    request.envelope = request.body;
    request.body.clear();
    // The exact compact form: the two members in this order, nothing else.
    constexpr std::string_view kHead = "{\"kyber_capsule\":\"";
    constexpr std::string_view kMiddle = "\",\"encrypted_payload\":\"";
    constexpr std::string_view kTail = "\"}";
    const std::string_view text = request.envelope;
    // Holds for an empty text too. Upper-case digits are refused here, before hex_decode sees
    // them.
    const auto is_lower_hex = [](std::string_view digits) {
      return digits.find_first_not_of("0123456789abcdef") == std::string_view::npos;
    };
    // The length test must come first: it guarantees that the later substr positions lie inside
    // the text, where substr would otherwise throw. The capsule takes exactly 2176 hex digits, or
    // 1088 bytes, so the middle part is expected right after them.
    if (!starts_with(text, kHead) || text.size() < kHead.size() + 2176 + kMiddle.size() + kTail.size() ||
        text.substr(kHead.size() + 2176, kMiddle.size()) != kMiddle ||
        text.substr(text.size() - kTail.size()) != kTail) {
      request.envelope_error = "enveloppe hors du format {kyber_capsule, encrypted_payload}";
      return;
    }
    const std::string_view capsule_hex = text.substr(kHead.size(), 2176);
    const std::size_t sealed_at = kHead.size() + 2176 + kMiddle.size();
    // The sealed part has no fixed size; it is whatever lies between the middle part and the
    // closing quote and brace.
    const std::string_view sealed_hex = text.substr(sealed_at, text.size() - kTail.size() - sealed_at);
    if (!is_lower_hex(capsule_hex) || !is_lower_hex(sealed_hex)) {
      request.envelope_error = "hex hors minuscules";
      return;
    }
    const auto capsule = hex_decode(capsule_hex);
    const auto sealed = hex_decode(sealed_hex);
    if (!capsule || !sealed) {
      request.envelope_error = "hex illisible";
      return;
    }
    // Kyber's implicit rejection gives an unrelated secret for a wrong capsule of the right size,
    // so such a capsule normally fails at the AES-GCM tag below and not here.
    auto secret = kyber::decapsulate(relay.secret_key, *capsule);
    if (!secret) {
      request.envelope_error = "décapsulation impossible";
      return;
    }
    const auto payload = aes256gcm_open(secret->view(), *sealed);
    if (!payload) {
      request.envelope_error = "charge chiffrée illisible (clé ou étiquette)";
      return;
    }
    request.payload_json = std::string(as_text(payload->view()));
    nlohmann::ordered_json json;
    try {
      json = nlohmann::ordered_json::parse(request.payload_json);
    } catch (const std::exception& error) {
      request.envelope_error = std::string("charge hors JSON : ") + error.what();
      return;
    }
    // The order of members counts: ordered_json keeps them as received, so begin() is the first
    // one sent. The size test precedes std::next, which needs a second member to exist.
    if (!json.is_object() || json.size() != 2 || json.begin().key() != "next_hop_address" ||
        std::next(json.begin()).key() != "inner_data" || !json["next_hop_address"].is_string() ||
        !json["inner_data"].is_string()) {
      request.envelope_error = "charge hors du format {next_hop_address, inner_data}";
      return;
    }
    // The inner data becomes the request's body, so a handler for /send_tx sees the same thing
    // whether the post came straight or through the relay.
    request.next_hop = json["next_hop_address"].get<std::string>();
    request.body = json["inner_data"].get<std::string>();
    // The slash right after the address matters: a port with one more digit would pass the prefix
    // test alone. On refusal the path stays empty, though next_hop and body are already filled for
    // the log.
    if (!starts_with(request.next_hop, kNodeLocalAddress) ||
        !starts_with(std::string_view(request.next_hop).substr(kNodeLocalAddress.size()), "/")) {
      request.envelope_error = "saut suivant hors du nœud local";
      return;
    }
    request.path = request.next_hop.substr(kNodeLocalAddress.size());
  }

  // Runs on httplib's worker threads, possibly several at once. Everything about the request is
  // kept in a local record, so the mutex is needed only to pick a handler and to append to the
  // log.
  void handle(const httplib::Request& http, httplib::Response& response) {
    RecordedRequest request;
    request.received_at = Clock::now();
    request.method = http.method;
    request.target = http.target;
    request.remote_port = http.remote_port;
    request.body = http.body;
    for (const auto& [name, value] : http.headers) request.headers.emplace(lower(name), value);

    FakeHandler handler;
    std::string refusal;
    const std::string& target = request.target;
    // The order of these branches matters: the ticker and relay targets also start with /api/ and
    // would be taken for node routes if that test came first.
    if (starts_with(target, "/ons/")) {
      request.role = RemoteRole::Sequencer;
      // Cutting four characters keeps the slash, so /ons/balance/x becomes /balance/x, the form in
      // which routes are registered.
      request.path = target.substr(4);
      handler = find(sequencer, request.method, request.path);
      // A /directory route set with on_sequencer takes precedence; the directory handler is only
      // the fallback for GET.
      if (!handler && request.method == "GET" && without_query(request.path) == "/directory") {
        std::lock_guard guard(mutex);
        handler = directory;
      }
    } else if (without_query(target) == "/api/v3/ticker/price") {
      request.role = RemoteRole::Ticker;
      request.path = target;
      std::lock_guard guard(mutex);
      handler = ticker;
    } else if (without_query(target) == "/api/relay_onion" && request.method == "POST") {
      // The envelope fills in the path, so the lookup can only follow it. The lookup uses POST
      // because that is how the relay passes the inner data on. A refused envelope gives 400, an
      // opened one with no route 404.
      request.role = RemoteRole::Relay;
      open_envelope(request);
      if (request.envelope_error.empty()) handler = find(node, "POST", request.path);
      else refusal = request.envelope_error;
    } else if (starts_with(target, "/api/")) {
      request.role = RemoteRole::Node;
      request.path = target.substr(4);
      handler = find(node, request.method, request.path);
    }

    FakeAnswer answer;
    if (!refusal.empty()) {
      answer = FakeAnswer{400, "enveloppe refusée : " + refusal, "text/plain"};
    } else if (handler) {
      answer = handler(request);
    } else {
      // Also the answer when no ticker has been set, since its handler is then empty.
      answer = FakeAnswer{404, "", "text/plain"};
    }
    // The wait holds back the whole answer, status line included, and blocks only this worker
    // thread.
    if (answer.delay.count() > 0) std::this_thread::sleep_for(answer.delay);
    response.status = answer.status;
    if (answer.trickle.count() > 0) {
      auto body = std::make_shared<std::string>(std::move(answer.body));
      // Rounds up to make at most ten pieces: 95 bytes give (95 + 9) / 10 = 10 per piece, the last
      // one holding 5. The minimum of 1 keeps the piece from being zero for an empty body.
      const std::size_t piece = std::max<std::size_t>(1, (body->size() + 9) / 10);
      // httplib calls the provider after this function has returned, so the body is held by a
      // shared pointer and not by reference to the local answer. Each call sleeps, then writes one
      // piece from `offset`.
      response.set_content_provider(
          body->size(), answer.content_type,
          [body, piece, pause = answer.trickle](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            std::this_thread::sleep_for(pause);
            return sink.write(body->data() + offset, std::min(piece, body->size() - offset));
          });
    } else {
      response.set_content(answer.body, answer.content_type.c_str());
    }
    // Marks when the answer was ready, not when it was sent; trickled pieces go out later. Logging
    // happens before the response is written, so a client holding its answer will find its request
    // in the log.
    request.answered_at = Clock::now();
    std::lock_guard guard(mutex);
    log.push_back(std::move(request));
  }
};

FakeRemote::FakeRemote(std::uint16_t port) : state_(std::make_unique<State>()) {
  auto pair = kyber::keypair(kyber::thread_random_generator());
  if (!pair) throw std::runtime_error("fake relay: no Kyber key pair");
  state_->relay = std::move(pair.value());
  state_->relay_public_hex = hex_encode(state_->relay.public_key);
  // Builds the text on each request because it contains the port, which is not known until the
  // bind below.
  state_->directory = [this](const RecordedRequest&) { return FakeAnswer{200, default_directory_json()}; };

  State* state = state_.get();
  // Bodies up to 1 GiB reach the handlers.
  state->server.set_payload_max_length(std::size_t{1} << 30);
  // Kept-alive connections hold the server's stop until they time out.
  state->server.set_keep_alive_timeout(1);
  // Head and body go out in separate writes: without this the body waits for
  // the client's delayed acknowledgement, some 40 ms per answer.
  state->server.set_tcp_nodelay(true);
  // All methods and paths go to one dispatcher, which works on the raw target with its query, so
  // httplib's own routing plays no part in choosing an answer.
  const auto handle = [state](const httplib::Request& request, httplib::Response& response) {
    state->handle(request, response);
  };
  state->server.Get(".*", handle);
  state->server.Post(".*", handle);
  state->server.Delete(".*", handle);
  state->server.Put(".*", handle);
  state->server.Patch(".*", handle);

  if (port == 0) {
    // Binding happens on this thread, so a failure throws from the constructor and the port is
    // known before anyone can ask for it.
    const int bound = state->server.bind_to_any_port("127.0.0.1");
    if (bound <= 0) throw std::runtime_error("fake remote: cannot bind 127.0.0.1");
    state->port = static_cast<std::uint16_t>(bound);
  } else {
    if (!state->server.bind_to_port("127.0.0.1", port)) throw std::runtime_error("fake remote: port taken");
    state->port = port;
  }
  // listen_after_bind blocks until the server is stopped, hence its own thread. The constructor
  // then waits for the running state, so a test may send its first request at once.
  state->listener = std::thread([state] { state->server.listen_after_bind(); });
  while (!state->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeRemote::~FakeRemote() {
  // The listener must be joined before State goes, since it and the handlers use State through a
  // raw pointer.
  state_->server.stop();
  if (state_->listener.joinable()) state_->listener.join();
}

std::uint16_t FakeRemote::port() const { return state_->port; }
std::string FakeRemote::host() const { return "127.0.0.1:" + std::to_string(state_->port); }
std::string FakeRemote::base_url() const { return "http://" + host(); }
std::string FakeRemote::ons_base_url() const { return base_url() + "/ons"; }

// The one timeout serves both single requests and refreshes.
NetSettings FakeRemote::settings(std::chrono::milliseconds request_timeout) const {
  NetSettings settings;
  settings.ons_base_url = ons_base_url();
  settings.price_ticker_base_url = base_url();
  settings.request_timeout = request_timeout;
  settings.refresh_timeout = request_timeout;
  return settings;
}

void FakeRemote::on_node(std::string method, std::string path, FakeAnswer answer) {
  on_node(std::move(method), std::move(path), constant(std::move(answer)));
}
void FakeRemote::on_node(std::string method, std::string path, FakeHandler handler) {
  std::lock_guard guard(state_->mutex);
  // Replaces an earlier handler for the same method and path, effective from the next lookup. A
  // path that includes a query matches only that exact query.
  state_->node[{std::move(method), std::move(path)}] = std::move(handler);
}
void FakeRemote::on_sequencer(std::string method, std::string path, FakeAnswer answer) {
  on_sequencer(std::move(method), std::move(path), constant(std::move(answer)));
}
void FakeRemote::on_sequencer(std::string method, std::string path, FakeHandler handler) {
  std::lock_guard guard(state_->mutex);
  state_->sequencer[{std::move(method), std::move(path)}] = std::move(handler);
}
void FakeRemote::on_ticker(FakeAnswer answer) {
  std::lock_guard guard(state_->mutex);
  state_->ticker = constant(std::move(answer));
}

const std::string& FakeRemote::relay_public_key_hex() const { return state_->relay_public_hex; }
// The view borrows from State and is valid only while this object lives.
ByteView FakeRemote::relay_secret_key() const { return state_->relay.secret_key.view(); }
std::string FakeRemote::seed_data_text() const { return host() + ":relay"; }

void use_fake_remote(FakeRemote& remote, std::chrono::milliseconds request_timeout) {
  replace_net_settings(remote.settings(request_timeout));
  // A download of an empty directory clears the process's map.
  remote.set_directory({}, {});
  // Needs the new settings in place, so that the download comes from this remote, and the empty
  // directory already set.
  fetch_ons_directory();
  // Only the remote's answer is restored. The process's map stays empty until the code under test
  // downloads the directory, and clearing the log hides the download made here.
  remote.set_directory_answer(FakeAnswer{200, remote.default_directory_json()});
  remote.clear_requests();
}

std::string FakeRemote::default_directory_json() const {
  return directory_json({{"seed.orba", seed_data_text()}}, {{"seed.orba", relay_public_key_hex()}});
}

void FakeRemote::set_directory(const std::map<std::string, std::string>& domains,
                               const std::map<std::string, std::string>& owners) {
  set_directory_answer(FakeAnswer{200, directory_json(domains, owners)});
}

void FakeRemote::set_directory_answer(FakeAnswer answer) {
  std::lock_guard guard(state_->mutex);
  state_->directory = constant(std::move(answer));
}

void FakeRemote::serve_chain(std::vector<FakeBlock> blocks) {
  // Reports the highest positions, not the number of blocks: L1 heights 1 and 2 with one L2 block
  // of micro index 7 give blocks 2 and l2_blocks 7. An empty chain gives 0 for both. This has to
  // run before `blocks` is moved into the handler below.
  std::uint64_t l1 = 0, l2 = 0;
  for (const auto& block : blocks) {
    if (block.is_l2) l2 = std::max(l2, block.micro_index);
    else l1 = std::max(l1, block.height);
  }
  on_node("GET", "/info",
          FakeAnswer{200, "{\"blocks\":" + std::to_string(l1) + ",\"l2_blocks\":" + std::to_string(l2) + "}"});
  on_node("GET", "/sync_blocks", [blocks = std::move(blocks)](const RecordedRequest& request) {
    const std::uint64_t last_l1 = query_number(request.path, "last_l1");
    const std::uint64_t last_l2 = query_number(request.path, "last_l2");
    std::string body = "[";
    for (const auto& block : blocks) {
      // Strictly beyond, per layer: with last_l1=2, heights 1 to 5 yield 3, 4 and 5. A missing
      // parameter counts as 0, so a block at position 0 is never served. Blocks go out in the
      // order given, without sorting.
      const bool beyond = block.is_l2 ? block.micro_index > last_l2 : block.height > last_l1;
      if (!beyond) continue;
      if (body.size() > 1) body += ',';
      body += block_entry_json(block);
    }
    body += ']';
    return FakeAnswer{200, body};
  });
}

std::vector<RecordedRequest> FakeRemote::requests() const {
  std::lock_guard guard(state_->mutex);
  // Returns a copy taken under the lock, so callers can walk it while further requests arrive.
  return state_->log;
}

std::vector<RecordedRequest> FakeRemote::requests_to(RemoteRole role) const {
  std::vector<RecordedRequest> matching;
  for (auto& request : requests())
    if (request.role == role) matching.push_back(std::move(request));
  return matching;
}

void FakeRemote::clear_requests() {
  std::lock_guard guard(state_->mutex);
  // A request still being answered is logged after this and will appear in the emptied log.
  state_->log.clear();
}

bool is_loopback_url(std::string_view url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return false;
  std::string_view authority = url.substr(scheme + 3);
  // The authority is cut off before the search for "@", so one in the path or query is not
  // mistaken for the end of user information.
  authority = authority.substr(0, authority.find_first_of("/?#"));
  // What precedes the last "@" is user information, so a loopback name placed there does not make
  // the URL local.
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host = authority;
  if (starts_with(host, "[")) {
    // Without a closing bracket find gives npos, and npos + 1 wraps to 0, leaving an empty host
    // that is refused. Only the short spelling of the IPv6 loopback passes.
    host = host.substr(0, host.find(']') + 1);
    return host == "[::1]";
  }
  host = host.substr(0, host.find(':'));
  if (lower(std::string(host)) == "localhost") return true;
  in_addr address{};
  // Accepts the whole 127 block by its first octet. inet_pton takes only full dotted decimal, so
  // shortened forms and every name but localhost are refused.
  return inet_pton(AF_INET, std::string(host).c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

// Checks the address actually being connected to, which covers what the URL text alone cannot
// show, such as the result of a name lookup.
bool is_loopback_address(const sockaddr* address) {
  if (address->sa_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
    return (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
  }
  if (address->sa_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
    if (IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr)) return true;
    // A mapped IPv4 address occupies the last four bytes, so byte 12 is its first octet.
    return IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr) && v6->sin6_addr.s6_addr[12] == 127;
  }
  return false;
}

namespace {

bool guard_url(std::string_view url) {
  if (is_loopback_url(url)) return true;
  // ADD_FAILURE marks the running test as failed without ending it; the false result is what
  // refuses the request.
  ADD_FAILURE() << "request to an address off this machine refused: " << url;
  return false;
}

bool guard_address(const sockaddr* address) {
  if (is_loopback_address(address)) return true;
  ADD_FAILURE() << "connection to an address off this machine refused";
  return false;
}

// Installed before main in every test program (the test target forces this
// object in): no request of any test leaves the machine, and loopback
// requests never go through a proxy from the environment.
const bool guard_installed = [] {
  // The final 1 overwrites a value inherited from the environment. Both spellings are set because
  // programs differ in which one they read.
  setenv("no_proxy", "127.0.0.1,localhost,::1", 1);
  setenv("NO_PROXY", "127.0.0.1,localhost,::1", 1);
  install_connection_guard(ConnectionGuard{guard_url, guard_address});
  return true;
}();

}  // namespace

std::uint16_t closed_loopback_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("no socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free port, which getsockname then reads back. After the close
  // nothing is listening there, so a connection is refused; the number is not reserved for the
  // caller.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(fd);
    throw std::runtime_error("cannot bind a loopback port");
  }
  close(fd);
  return ntohs(address.sin_port);
}

// Listens but never accepts. The kernel still completes handshakes for the backlog, so a client
// connects and sends, then waits for an answer that does not come.
SilentServer::SilentServer() {
  socket_ = socket(AF_INET, SOCK_STREAM, 0);
  if (socket_ < 0) throw std::runtime_error("no socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(socket_, 16) != 0 ||
      getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(socket_);
    throw std::runtime_error("cannot listen on loopback");
  }
  port_ = ntohs(address.sin_port);
}

SilentServer::~SilentServer() { close(socket_); }

std::string SilentServer::host() const { return "127.0.0.1:" + std::to_string(port_); }

// Kept on the heap so the thread's pointer to it stays valid. The socket, the answer and the
// ending are set before the thread starts and not changed while it runs; the atomics are what both
// threads touch.
struct ScriptedServer::Loop {
  int socket = -1;
  std::string raw_answer;
  ScriptedEnd end = ScriptedEnd::Close;
  std::vector<int> stalled;  // the loop thread's own; closed on destruction
  std::atomic<bool> stopping{false};
  std::atomic<std::size_t> connections{0};
  std::thread thread;

  void run() {
    while (!stopping) {
      const int connection = accept(socket, nullptr, nullptr);
      // The destructor sets the flag before it shuts the socket down, so the failed accept finds
      // it set and the loop ends. Other failures are simply retried.
      if (connection < 0) {
        if (stopping) return;
        continue;
      }
      ++connections;
      // Read the request head (and whatever body came with it) before answering.
      timeval wait{0, 200'000};
      // Each recv waits at most 200 ms, so a client that sends no complete head still gets the
      // answer. The limit starts anew with each piece received.
      setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
      std::string head;
      char buffer[4096];
      // Searches all that has been gathered, so an end marker split across two reads is still
      // found.
      while (head.find("\r\n\r\n") == std::string::npos) {
        const ssize_t got = recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        head.append(buffer, static_cast<std::size_t>(got));
      }
      std::size_t sent = 0;
      while (sent < raw_answer.size()) {
        // send may take only part of the answer, hence the loop. MSG_NOSIGNAL turns a client that
        // has gone into an error instead of a SIGPIPE that would end the test program.
        const ssize_t put = send(connection, raw_answer.data() + sent, raw_answer.size() - sent, MSG_NOSIGNAL);
        if (put <= 0) break;
        sent += static_cast<std::size_t>(put);
      }
      if (end == ScriptedEnd::Stall) {
        // The connection stays open with nothing more sent, so a client expecting further bytes
        // has to rely on its own timeout.
        stalled.push_back(connection);
        continue;
      }
      if (end == ScriptedEnd::Reset) {
        // Linger on with a time of zero makes close send a reset instead of an orderly end.
        const linger abort{1, 0};
        setsockopt(connection, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
      }
      close(connection);
    }
  }
};

ScriptedServer::ScriptedServer(std::string raw_answer, ScriptedEnd end) : loop_(std::make_unique<Loop>()) {
  loop_->raw_answer = std::move(raw_answer);
  loop_->end = end;
  loop_->socket = socket(AF_INET, SOCK_STREAM, 0);
  if (loop_->socket < 0) throw std::runtime_error("no socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(loop_->socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(loop_->socket, 16) != 0 ||
      getsockname(loop_->socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(loop_->socket);
    throw std::runtime_error("cannot listen on loopback");
  }
  port_ = ntohs(address.sin_port);
  Loop* loop = loop_.get();
  loop_->thread = std::thread([loop] { loop->run(); });
}

ScriptedServer::~ScriptedServer() {
  // The order matters: the flag first, so the woken loop exits; then the join, after which
  // `stalled` may be read from this thread. The listening socket is closed last, so its number
  // cannot be reused while accept still has it.
  loop_->stopping = true;
  shutdown(loop_->socket, SHUT_RDWR);  // wakes the blocked accept
  loop_->thread.join();
  for (const int connection : loop_->stalled) close(connection);
  close(loop_->socket);
}

std::string ScriptedServer::host() const { return "127.0.0.1:" + std::to_string(port_); }
std::size_t ScriptedServer::connections() const { return loop_->connections; }

}  // namespace orbanite::testing

// Referenced from the test target's link options so that the guard above is
// part of every test program.
extern "C" void orbanite_loopback_guard_anchor() {}
