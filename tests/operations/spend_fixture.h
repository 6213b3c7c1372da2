// A wallet with coins on the loopback node, for the tests of the operations
// that spend: the chain it serves, the transactions posted to /send_tx, and
// what their outputs open to.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "operations/pipeline/send_pipeline.h"
#include "primitives/common/encoding.h"
#include "tests/support/fake_remote.h"
#include "tests/support/output_sealer.h"
#include "tests/support/temp_data_dir.h"
#include "wallet/chain/output_open.h"

namespace orbanite::ops::testing {

using orbanite::testing::FakeAnswer;
using orbanite::testing::FakeBlock;
using orbanite::testing::RecordedRequest;

inline constexpr std::uint64_t kOrba = 1'000'000'000;

class SpendTest : public orbanite::testing::TempDataDirTest {
 protected:
  void SetUp() override {
    orbanite::testing::use_fake_remote(remote);
    std::filesystem::create_directories(data_dir_.wallet_folder());
    keys.master_seed_hex = std::string(128, '7');
    remote.on_node("GET", "/get_decoys/63", FakeAnswer{200, "[]"});
    remote.on_node("POST", "/send_tx", [this](const RecordedRequest& request) {
      std::lock_guard<std::mutex> guard(posted_mutex);
      posted.push_back(request.body);
      return send_answer;
    });
  }

  // Each chain gets heights of its own (the micro-block count of /info):
  // the process keeps the last synced view while the node's heights stay
  // the same. `blocks_member` is the /info "blocks" member as it stands in
  // the JSON ("1234"), or empty for none.
  void serve_blocks(std::vector<FakeBlock> chain, std::string blocks_member) {
    static std::atomic<std::uint64_t> next_micro{1};
    const std::uint64_t micro = next_micro++;
    remote.serve_chain(std::move(chain));
    std::string info = "{";
    if (!blocks_member.empty()) info += "\"blocks\":" + blocks_member + ",";
    info += "\"l2_blocks\":" + std::to_string(micro) + "}";
    remote.on_node("GET", "/info", FakeAnswer{200, info});
  }
  // One transfer a block, of these outputs.
  void serve(std::vector<std::vector<TransactionOutput>> blocks, std::string blocks_member = "100") {
    std::vector<Transaction> transactions;
    for (auto& outputs : blocks) transactions.push_back(orbanite::testing::transfer(std::move(outputs)));
    serve_transactions(std::move(transactions), std::move(blocks_member));
  }
  // One transaction a block. Heights only grow, so a chain served again
  // within a test is new to the chain file.
  void serve_transactions(std::vector<Transaction> transactions, std::string blocks_member = "100") {
    static std::atomic<std::uint64_t> next_height{1};
    std::vector<FakeBlock> chain;
    for (auto& transaction : transactions) {
      FakeBlock block;
      const std::uint64_t height = next_height++;
      block.height = height;
      block.timestamp = 1'700'000'000 + static_cast<std::int64_t>(height);
      block.transaction = std::move(transaction);
      chain.push_back(std::move(block));
    }
    served = chain;
    serve_blocks(std::move(chain), std::move(blocks_member));
  }

  TransactionOutput mine(std::uint64_t amount, std::string_view prefix = "pq_orba_") {
    return orbanite::testing::value_output(public_key, prefix, amount);
  }

  SpendingWallet wallet(std::uint32_t held_index = 0) {
    return SpendingWallet{wallet_name, keys.orba_address, SecretString(keys.master_seed_hex),
                          SecretString(keys.kyber_secret_hex), held_index, cursor};
  }

  // A table's case of its own: the wallet's chain file, cache and index
  // file start empty, whatever the earlier cases synced.
  void next_case(std::size_t number) {
    wallet_name = "Cas" + std::to_string(number);
    cursor = std::make_shared<OneTimeKeyCursor>(wallet_name);
  }

  std::vector<Transaction> posted_transactions() {
    std::lock_guard<std::mutex> guard(posted_mutex);
    std::vector<Transaction> transactions;
    for (const auto& body : posted) {
      auto transaction = Transaction::from_json(body);
      EXPECT_TRUE(transaction.ok()) << body.substr(0, 200);
      if (transaction) transactions.push_back(std::move(transaction).value());
    }
    return transactions;
  }

  // The payload of `output` as `owner` opens it, if it does.
  static std::optional<std::string> opened(const TransactionOutput& output, const WalletKeys& owner) {
    const SecretBytes secret = std::move(*hex_decode_secret(owner.kyber_secret_hex));
    return open_sealed_output(output.kyber_capsule, output.aes_vault, secret);
  }

  orbanite::testing::FakeRemote remote;
  WalletKeys keys = orbanite::testing::sealer_wallet_keys(21);
  WalletKeys friend_keys = orbanite::testing::sealer_wallet_keys(22);
  Bytes public_key = orbanite::testing::wallet_public_key(keys);
  std::string wallet_name = "Principal";
  KeyCursorHandle cursor = std::make_shared<OneTimeKeyCursor>(wallet_name);
  FakeAnswer send_answer{200, R"({"status":"ok"})"};
  std::vector<FakeBlock> served;
  std::mutex posted_mutex;
  std::vector<std::string> posted;
};

}  // namespace orbanite::ops::testing
