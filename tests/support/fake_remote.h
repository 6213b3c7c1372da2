// One loopback server that plays every remote party of the wallet: the
// name-service sequencer (under /ons), the node with its onion relay (under
// /api) and the price ticker (/api/v3/ticker/price). It listens on
// 127.0.0.1 with a port the OS picks, holds the relay's Kyber key pair and
// serves a directory whose "seed.orba" entry points at itself.
//
// Answers come from per-test tables keyed by method and path; every request
// is recorded, relayed ones with their decrypted inner body. New node
// endpoints are table entries: on_node("GET", "/pool", {200, "[]"}).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/socket.h>

#include "primitives/common/bytes.h"
#include "primitives/records/transaction.h"
#include "wallet/net/settings.h"

namespace orbanite::testing {

struct FakeAnswer {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
  std::chrono::milliseconds delay{0};  // waited before answering
  // When set, the body goes out in ten pieces with this pause before each:
  // a slow transfer that never stalls for long.
  std::chrono::milliseconds trickle{0};
};

enum class RemoteRole { Sequencer, Node, Relay, Ticker, Unknown };

struct RecordedRequest {
  RemoteRole role = RemoteRole::Unknown;
  std::string method;
  std::string target;  // path and query as received ("/api/info", "/ons/directory")
  // The path inside the party: "/info", "/send_tx" (relayed: from the next
  // hop), "/directory", query included.
  std::string path;
  std::multimap<std::string, std::string> headers;  // names lower-cased
  std::string body;  // as received; for relayed requests the decrypted inner data
  // Relayed requests only.
  std::string envelope;        // the OnionLayer JSON as posted
  std::string payload_json;    // the decrypted OnionPayload text
  std::string next_hop;        // its next_hop_address
  std::string envelope_error;  // why the relay refused the envelope; empty when it opened
  int remote_port = 0;  // the client's side of the connection
  std::chrono::steady_clock::time_point received_at;
  std::chrono::steady_clock::time_point answered_at;

  std::string header(std::string_view name) const;  // first value, empty when absent
};

using FakeHandler = std::function<FakeAnswer(const RecordedRequest&)>;

// One block entry of the fake chain, its transaction a record of the
// project's own (so tests can hand the wallet outputs sealed to its keys).
struct FakeBlock {
  std::uint64_t height = 0;
  std::int64_t timestamp = 0;
  bool is_l2 = false;
  std::uint64_t micro_index = 0;
  Transaction transaction;
  // When set, sent instead of the record's JSON (malformed transactions).
  std::optional<std::string> raw_transaction_json;
};

// {"height":..,"is_l2":..,"micro_index":..,"timestamp":..,"transaction":..}
std::string block_entry_json(const FakeBlock& block);

class FakeRemote {
 public:
  // Port 0 lets the OS choose.
  explicit FakeRemote(std::uint16_t port = 0);
  ~FakeRemote();
  FakeRemote(const FakeRemote&) = delete;
  FakeRemote& operator=(const FakeRemote&) = delete;

  std::uint16_t port() const;
  std::string host() const;      // "127.0.0.1:{port}"
  std::string base_url() const;  // "http://127.0.0.1:{port}"
  std::string ons_base_url() const;
  // Settings that point the sequencer and the ticker here, with short timeouts.
  NetSettings settings(std::chrono::milliseconds request_timeout = std::chrono::milliseconds(2000)) const;

  // Answers. A node path is matched with its query first, then without it.
  void on_node(std::string method, std::string path, FakeAnswer answer);
  void on_node(std::string method, std::string path, FakeHandler handler);
  void on_sequencer(std::string method, std::string path, FakeAnswer answer);
  void on_sequencer(std::string method, std::string path, FakeHandler handler);
  void on_ticker(FakeAnswer answer);

  // The relay's identity and the default directory pointing at this server.
  const std::string& relay_public_key_hex() const;
  ByteView relay_secret_key() const;
  // "127.0.0.1:{port}:relay": the host rule keeps everything before the last ":".
  std::string seed_data_text() const;
  // Replaces the /directory answer (the default lists only "seed.orba").
  void set_directory(const std::map<std::string, std::string>& domains,
                     const std::map<std::string, std::string>& owners);
  void set_directory_answer(FakeAnswer answer);
  std::string default_directory_json() const;

  // The node's chain: /info gives the highest L1 height and micro index,
  // /sync_blocks the entries beyond the two positions it is sent, in order.
  void serve_chain(std::vector<FakeBlock> blocks);

  std::vector<RecordedRequest> requests() const;
  std::vector<RecordedRequest> requests_to(RemoteRole role) const;
  void clear_requests();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// A loopback port on which nothing listens.
std::uint16_t closed_loopback_port();

// A loopback port that takes connections (through the kernel's backlog) and
// never answers them, until destroyed.
class SilentServer {
 public:
  SilentServer();
  ~SilentServer();
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;
  std::uint16_t port() const { return port_; }
  std::string host() const;

 private:
  int socket_ = -1;
  std::uint16_t port_ = 0;
};

// Points the settings at `remote` (sequencer, ticker, timeouts) and empties
// the process's directory, as at program start, so the first node request
// downloads it from `remote`.
void use_fake_remote(FakeRemote& remote, std::chrono::milliseconds request_timeout = std::chrono::milliseconds(2000));

// The test guard's rule: only 127.0.0.0/8, ::1 and "localhost" are reachable.
bool is_loopback_url(std::string_view url);
bool is_loopback_address(const sockaddr* address);

// What a ScriptedServer does once its bytes are sent.
enum class ScriptedEnd {
  Close,  // closes the connection
  Stall,  // keeps it open, silent, until the server is destroyed
  Reset,  // aborts it with a TCP reset
};

// A loopback server that reads each request's head and answers every
// connection with the same raw bytes, then ends it as told: for answers no
// real server library would send (a body cut short, a broken status line, a
// head that never ends).
class ScriptedServer {
 public:
  explicit ScriptedServer(std::string raw_answer, ScriptedEnd end = ScriptedEnd::Close);
  ~ScriptedServer();
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;
  std::uint16_t port() const { return port_; }
  std::string host() const;
  std::size_t connections() const;

 private:
  struct Loop;
  std::unique_ptr<Loop> loop_;
  std::uint16_t port_ = 0;
};

// A directory JSON text from two maps (the sequencer's /directory form).
std::string directory_json(const std::map<std::string, std::string>& domains,
                           const std::map<std::string, std::string>& owners);

}  // namespace orbanite::testing
