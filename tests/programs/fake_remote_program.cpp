// The loopback remote parties as a program of their own, for the
// whole-program test: `orbanite_fake_remote <port>` serves the sequencer,
// the node with its relay and the ticker on 127.0.0.1:<port> and prints
// "ready <port>" once it listens. It ends on SIGTERM or SIGINT.
//
// The chain starts empty. The first wallet that asks the sequencer for its
// balance is the one the test drives: from then on the chain holds a
// transfer sealed to it (25 ORBA with a message memo) and a coinbase of
// 15 ORBA buried under three more blocks, so the test need not know the
// wallet's keys ahead. Every other wallet that asks is listed in the log
// ("wallet seen: <address>"), so the test can pay it. A transaction posted to
// /send_tx (straight or through the relay) is accepted and mined in the
// next block. An order posted to /order joins the book that /pool serves
// ("order placed: <id> <side> <htlc hash or ->"; "book served: <n> order(s)" each time the count
// served changes). Each request is printed on one line, for the test's log.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <mutex>
#include <thread>
#include <vector>

#include "primitives/common/encoding.h"
#include "primitives/records/wallet_records.h"
#include "primitives/common/crypto_library.h"
#include "tests/support/fake_remote.h"
#include "tests/support/output_sealer.h"

namespace {

using namespace orbanite;
using namespace orbanite::testing;

std::atomic<bool> stop_requested{false};

void on_signal(int) { stop_requested = true; }

constexpr std::uint64_t kFlamesPerOrba = 1'000'000'000;  // 10^9 flames
constexpr std::string_view kBalancePath = "/balance/";

// The chain a wallet whose address is `address` finds: a transfer at height 1,
// a coinbase at height 2, empty heights up to 5 so the coinbase is mature.
std::vector<FakeBlock> chain_for(const std::string& address) {
  const auto key = base64url_decode(address);
  if (!key) return {};
  std::vector<FakeBlock> blocks;
  FakeBlock payment;
  payment.height = 1;
  payment.timestamp = 1'767'000'000;
  payment.transaction = transfer({value_output(*key, "pq_orba_", 25 * kFlamesPerOrba),
                                  memo_output(*key, "pq_orba_", "MSG:Bienvenue sur Orbanite")});
  blocks.push_back(std::move(payment));
  FakeBlock coinbase;
  coinbase.height = 2;
  coinbase.timestamp = 1'767'000'600;
  coinbase.transaction =
      transfer({clear_output("COINBASE_" + address, "", "+" + std::to_string(15 * kFlamesPerOrba))});
  blocks.push_back(std::move(coinbase));
  const WalletKeys stranger = sealer_wallet_keys(7);
  const Bytes stranger_key = wallet_public_key(stranger);
  for (std::uint64_t height = 3; height <= 5; ++height) {
    FakeBlock filler;
    filler.height = height;
    filler.timestamp = 1'767'000'000 + static_cast<std::int64_t>(height) * 600;
    filler.transaction = transfer({value_output(stranger_key, "pq_orba_", kFlamesPerOrba, OutputSize::Compact)});
    blocks.push_back(std::move(filler));
  }
  return blocks;
}

}  // namespace

// Whether nothing listens on the loopback port. The server below shares a
// port with any listener that allows it, so two runs at once would each get
// half of the other's requests: a plain bind tells whether one is there.
bool port_is_free(std::uint16_t port) {
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  if (probe < 0) return false;
  // Connections of an earlier run that linger in TIME_WAIT do not count.
  const int yes = 1;
  ::setsockopt(probe, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  const bool free = ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(probe);
  return free;
}

int main(int argc, char** argv) {
  std::uint16_t port = 0;
  if (argc != 2 || std::from_chars(argv[1], argv[1] + std::string_view(argv[1]).size(), port).ec != std::errc() ||
      port == 0) {
    std::fprintf(stderr, "usage: %s <loopback port>\n", argv[0]);
    return 2;
  }
  if (!init_crypto_library()) {
    std::fprintf(stderr, "OpenSSL did not initialise\n");
    return 1;
  }
  ::signal(SIGTERM, on_signal);
  ::signal(SIGINT, on_signal);
  // Another run of the whole-program test holds the port: wait for its end.
  for (int waited = 0; !port_is_free(port); ++waited) {
    if (stop_requested || waited == 180) {
      std::fprintf(stderr, "port %u stays taken\n", static_cast<unsigned>(port));
      return 3;
    }
    if (waited == 0) std::printf("port %u taken, waiting\n", static_cast<unsigned>(port));
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }

  // Before the server, which ends first and may still be answering.
  std::mutex posted_mutex;
  std::vector<std::string> posted;
  std::mutex book_mutex;
  std::vector<std::string> book;
  std::size_t last_served = 0;
  FakeRemote remote(port);
  remote.serve_chain({});
  remote.on_ticker(FakeAnswer{200, R"({"symbol":"BTCUSDT","price":"60000.00"})"});
  remote.on_node("GET", "/supply", FakeAnswer{200, "40000000000"});
  remote.on_node("GET", "/get_decoys/63", FakeAnswer{200, "[]"});
  remote.on_node("POST", "/send_tx", [&](const RecordedRequest& request) {
    std::lock_guard guard(posted_mutex);
    posted.push_back(request.body);
    return FakeAnswer{200, R"({"status":"ok"})"};
  });
  remote.on_node("POST", "/order", [&](const RecordedRequest& request) {
    const auto order = Order::from_json(request.body);
    if (!order) return FakeAnswer{400, "ordre illisible"};
    std::lock_guard guard(book_mutex);
    book.push_back(request.body);
    std::printf("order placed: %s %s %s\n", order->id.c_str(), order->order_type.c_str(),
                order->htlc_hash ? order->htlc_hash->c_str() : "-");
    std::fflush(stdout);
    return FakeAnswer{200, "ok"};
  });
  remote.on_node("GET", "/pool", [&](const RecordedRequest&) {
    std::lock_guard guard(book_mutex);
    std::string answer = "[";
    for (std::size_t i = 0; i < book.size(); ++i) answer += (i ? "," : "") + book[i];
    answer += "]";
    if (book.size() != last_served) {
      last_served = book.size();
      std::printf("book served: %zu order(s)\n", book.size());
      std::fflush(stdout);
    }
    return FakeAnswer{200, answer};
  });
  remote.on_node("GET", "/swaps", FakeAnswer{200, "[]"});
  std::printf("ready %u\n", static_cast<unsigned>(remote.port()));
  std::fflush(stdout);

  std::string funded;
  std::vector<FakeBlock> chain;
  std::vector<std::string> seen;
  std::size_t printed = 0;
  while (!stop_requested) {
    {
      std::lock_guard guard(posted_mutex);
      for (std::string& body : posted) {
        FakeBlock block;
        block.height = chain.empty() ? 1 : chain.back().height + 1;
        block.timestamp = 1'767'000'000 + static_cast<std::int64_t>(block.height) * 600;
        block.raw_transaction_json = std::move(body);
        chain.push_back(std::move(block));
        std::printf("mined a posted transaction at height %llu\n", static_cast<unsigned long long>(chain.back().height));
      }
      if (!posted.empty()) remote.serve_chain(chain);
      posted.clear();
    }
    const auto requests = remote.requests();
    for (; printed < requests.size(); ++printed) {
      const RecordedRequest& request = requests[printed];
      std::printf("%s %s -> %s\n", request.method.c_str(), request.target.substr(0, 120).c_str(),
                  request.path.substr(0, 120).c_str());
      if (request.role != RemoteRole::Sequencer || !request.path.starts_with(kBalancePath)) continue;
      const std::string address = request.path.substr(kBalancePath.size());
      if (funded.empty()) {
        funded = address;
        chain = chain_for(funded);
        remote.serve_chain(chain);
        std::printf("chain funded for %.16s…\n", funded.c_str());
      } else if (address != funded && std::find(seen.begin(), seen.end(), address) == seen.end()) {
        seen.push_back(address);
        std::printf("wallet seen: %s\n", address.c_str());
      }
    }
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return 0;
}
