/*
 * Checks how the wallet finds its own outputs on a chain: opening sealed payloads, reading
 * amounts, collecting spent key images and used WOTS keys, and saving the scan cache. Outputs are
 * sealed to one fixed wallet or to a stranger and, for whole scans, wrapped into block entries.
 * The scan functions then work on a WalletCache and a changed flag. The rule behind many checks is
 * coverage: an L1 entry is covered up to last_scanned_height, an L2 entry up to
 * last_scanned_micro_index, and position 0 never is. The cache save tests write to a temporary
 * data folder.
 */
#include "wallet/chain/chain_scan.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "primitives/common/encoding.h"
#include "primitives/json/reader.h"
#include "primitives/ring/ring.h"
#include "primitives/wots/wots.h"
#include "tests/support/fake_remote.h"
#include "tests/support/output_sealer.h"
#include "tests/support/temp_data_dir.h"
#include "wallet/chain/output_memo.h"
#include "wallet/chain/output_open.h"
#include "wallet/files/wallet_cache_file.h"

namespace orbanite {
namespace {

using testing::OutputSize;

// Members are initialised in declaration order, so keys must stay first: the other two are decoded
// from it.
struct Wallet {
  WalletKeys keys = testing::sealer_wallet_keys(7);
  Bytes public_key = testing::wallet_public_key(keys);
  SecretBytes secret_key = std::move(*hex_decode_secret(keys.kyber_secret_hex));
};

const Wallet& wallet() {
  // Built once on first use and never deleted, so the tests share one key pair, the reference
  // stays valid for the whole run and no destructor runs at exit.
  static const Wallet* const instance = new Wallet;
  return *instance;
}

const Bytes& stranger_key() {
  static const Bytes* const key = new Bytes(testing::wallet_public_key(testing::sealer_wallet_keys(9)));
  return *key;
}

BlockEntry entry_of(std::uint64_t height, bool is_l2, std::uint64_t micro_index, const Transaction& transaction) {
  testing::FakeBlock block;
  block.height = height;
  block.is_l2 = is_l2;
  block.micro_index = micro_index;
  block.transaction = transaction;
  return BlockEntry(json::parse(testing::block_entry_json(block)).value());
}

TEST(DecryptOutputPayload, CoveredEntriesOnlyConsultTheCache) {
  const TransactionOutput mine = testing::payload_output(wallet().public_key, "pq_orba_", "15|ab");
  WalletCache cache;
  // Height 7 is itself covered, because the bound is inclusive; the first new height is 8.
  cache.last_scanned_height = 7;
  bool changed = false;
  // Covered: not opened, even though it would open.
  EXPECT_FALSE(decrypt_output_payload(mine, wallet().secret_key, 7, false, 0, cache, changed));
  cache.my_decrypted_payloads[mine.kyber_capsule] = "from the cache";
  EXPECT_EQ(decrypt_output_payload(mine, wallet().secret_key, 7, false, 0, cache, changed), "from the cache");
  EXPECT_FALSE(changed);

  // Newer: opened, stored, flagged.
  cache.my_decrypted_payloads.clear();
  EXPECT_EQ(decrypt_output_payload(mine, wallet().secret_key, 8, false, 0, cache, changed), "15|ab");
  EXPECT_TRUE(changed);
  EXPECT_EQ(cache.my_decrypted_payloads.at(mine.kyber_capsule), "15|ab");

  // Position 0: opened every time, never stored.
  cache.my_decrypted_payloads.clear();
  changed = false;
  EXPECT_EQ(decrypt_output_payload(mine, wallet().secret_key, 0, false, 0, cache, changed), "15|ab");
  EXPECT_EQ(decrypt_output_payload(mine, wallet().secret_key, 0, false, 0, cache, changed), "15|ab");
  EXPECT_FALSE(changed);
  EXPECT_TRUE(cache.my_decrypted_payloads.empty());

  // An L2 entry is covered by the micro index, not the height.
  cache.last_scanned_micro_index = 4;
  // The cache is empty here, which shows the difference: micro index 4 gives nothing despite
  // height 100, far past 7, while index 5 opens despite height 1.
  EXPECT_FALSE(decrypt_output_payload(mine, wallet().secret_key, 100, true, 4, cache, changed));
  EXPECT_TRUE(decrypt_output_payload(mine, wallet().secret_key, 1, true, 5, cache, changed));
}

TEST(DecryptOutputPayload, OutputsThatDoNotOpenGiveNothing) {
  const TransactionOutput mine = testing::payload_output(wallet().public_key, "pq_orba_", "15|ab");
  struct Case {
    const char* name;
    TransactionOutput output;
  };
  std::vector<Case> cases;
  cases.push_back({"another wallet's", testing::payload_output(stranger_key(), "pq_orba_", "15|ab")});
  TransactionOutput odd = mine;
  odd.kyber_capsule.pop_back();
  cases.push_back({"odd capsule", odd});
  TransactionOutput short_vault = mine;
  short_vault.aes_vault = short_vault.aes_vault.substr(0, 24);  // 12 bytes
  cases.push_back({"12-byte vault", short_vault});
  TransactionOutput not_hex = mine;
  not_hex.aes_vault.back() = 'g';
  cases.push_back({"vault not hex", not_hex});
  // Correctly sealed to the wallet, so decryption alone would succeed; it must be refused because
  // 0xff and 0xfe never occur in UTF-8.
  cases.push_back({"not UTF-8", testing::payload_output(wallet().public_key, "pq_orba_", "\xff\xfe|1")});
  TransactionOutput tag = mine;
  // Picks a digit that differs from the present one, so the last byte is sure to change and
  // authentication must fail.
  tag.aes_vault[tag.aes_vault.size() - 1] = tag.aes_vault.back() == '0' ? '1' : '0';
  cases.push_back({"tag changed", tag});
  for (const auto& c : cases) {
    // A fresh cache and flag for each case, so that nothing stored or raised by one case can
    // affect the next.
    WalletCache cache;
    bool changed = false;
    EXPECT_FALSE(decrypt_output_payload(c.output, wallet().secret_key, 3, false, 0, cache, changed)) << c.name;
    EXPECT_FALSE(changed) << c.name;
  }
  // A key of the wrong length opens nothing.
  WalletCache cache;
  bool changed = false;
  EXPECT_FALSE(decrypt_output_payload(mine, ByteView(), 3, false, 0, cache, changed));
}

TEST(DecryptOutputPayload, PayloadsOfEveryLengthAndUtf8AtTheBlockEdgeOpen) {
  // The first plaintext block is looked at before the whole payload: a code
  // point across its edge, or a payload shorter than a block, must still open.
  for (const std::string& payload : {std::string(), std::string("7|"), std::string(15, 'a') + "é|x",
                                    std::string(14, 'a') + "€|x", std::string(13, 'a') + "𝄞|x", std::string(16, 'z')}) {
    // Counted in bytes from 0, é takes 15 and 16, € takes 14 to 16 and 𝄞 takes 13 to 16, so one,
    // two and three bytes of the code point fall inside the first 16-byte block. A look at that
    // block alone must accept a sequence cut off at its end. The empty payload must open as an
    // empty string, not as nothing.
    const TransactionOutput output = testing::payload_output(wallet().public_key, "L2_ORBA_", payload);
    WalletCache cache;
    bool changed = false;
    EXPECT_EQ(decrypt_output_payload(output, wallet().secret_key, 0, false, 0, cache, changed), payload);
  }
}

// The scans open outputs in batches (four candidate secrets side by side):
// every batch size gives exactly what opening them one by one gives, mixed
// with outputs that are not the wallet's or do not decode.
TEST(OpenSealedOutputs, BatchesGiveWhatOneByOneGives) {
  std::vector<TransactionOutput> outputs;
  for (int i = 0; i < 11; ++i) {
    const bool mine = i % 3 != 1;
    outputs.push_back(testing::payload_output(mine ? wallet().public_key : stranger_key(), "pq_orba_",
                                              std::to_string(i) + "|x"));
  }
  outputs[4].kyber_capsule.pop_back();  // odd length: does not decode
  // Sizes 0 to 11 take in the empty batch, full groups of four at 4 and 8, and the partial groups
  // between and after them.
  for (std::size_t size = 0; size <= outputs.size(); ++size) {
    std::vector<OutputView> views;
    for (std::size_t i = 0; i < size; ++i)
      views.push_back({outputs[i].stealth_address, outputs[i].kyber_capsule, outputs[i].aes_vault});
    // Pointers are taken only once views is complete, since a push_back could move its elements
    // and leave earlier pointers dangling.
    std::vector<const OutputView*> pointers;
    for (const auto& view : views) pointers.push_back(&view);
    std::vector<std::optional<std::string>> results(size);
    open_sealed_outputs(pointers, wallet().secret_key, results);
    for (std::size_t i = 0; i < size; ++i) {
      EXPECT_EQ(results[i], open_sealed_output(outputs[i].kyber_capsule, outputs[i].aes_vault, wallet().secret_key))
          << "batch of " << size << ", output " << i;
      const bool opens = i % 3 != 1 && i != 4;
      EXPECT_EQ(results[i].has_value(), opens) << "batch of " << size << ", output " << i;
      if (opens) {
        EXPECT_EQ(*results[i], std::to_string(i) + "|x");
      }
    }
  }
}

TEST(OutputAmount, ReadsTheFirstPieceAsAnUnsignedDecimal) {
  // A leading plus is accepted, a minus or an inner space is not, and the separator is required,
  // so "15" alone gives nothing. 18446744073709551615 is 2^64 - 1, the largest value that fits;
  // one more must give nothing instead of wrapping to 0.
  const std::pair<const char*, std::optional<std::uint64_t>> cases[] = {
      {"+15|ab", 15},
      {"15", std::nullopt},
      {"-15|ab", std::nullopt},
      {"|ab", std::nullopt},
      {"+|ab", std::nullopt},
      {"1 5|ab", std::nullopt},
      {"18446744073709551616|x", std::nullopt},
      {"18446744073709551615|x", 18446744073709551615u},
      {"0|abc|MSG:hi", 0},
  };
  for (const auto& [payload, amount] : cases) EXPECT_EQ(payload_amount(payload), amount) << payload;

  const TransactionOutput output = testing::value_output(wallet().public_key, "pq_orba_", 1500000000);
  WalletCache cache;
  bool changed = false;
  const OutputAmounts amounts(wallet().secret_key, cache, changed);
  EXPECT_EQ(amounts(output, 9, false, 0), 1500000000u);
  EXPECT_TRUE(changed);
}

json::Value spend_entry(std::uint64_t height, bool is_l2, std::uint64_t micro_index, const std::string& tag) {
  // The tag goes into the JSON unescaped, so it must hold plain characters. Of the three inputs
  // only the first has a usable key image: the second has a number there and the third no
  // mpc_ring, and both must be skipped without losing the first.
  return json::parse(R"({"height":)" + std::to_string(height) + R"(,"is_l2":)" + (is_l2 ? "true" : "false") +
                     R"(,"micro_index":)" + std::to_string(micro_index) +
                     R"(,"transaction":{"inputs":[{"mpc_ring":{"key_image":"img)" + tag +
                     R"("}},{"mpc_ring":{"key_image":5}},{"other":1}],"public_key":"key)" + tag + R"("}})")
      .value();
}

TEST(AbsorbBlockSpends, TakesOnlyWhatTheCacheDoesNotCover) {
  std::vector<json::Value> entries;
  entries.push_back(spend_entry(100, false, 0, "l1-old"));
  entries.push_back(spend_entry(101, false, 0, "l1-new"));
  entries.push_back(spend_entry(500, true, 4, "l2-old"));
  entries.push_back(spend_entry(1, true, 5, "l2-new"));
  entries.push_back(spend_entry(0, false, 0, "zero"));
  entries.push_back(json::parse(R"({"height":200})").value());

  WalletCache cache;
  cache.last_scanned_height = 100;
  cache.last_scanned_micro_index = 4;
  cache.known_spent_key_images = {"seen"};
  cache.known_used_wots_pubkeys = {"seen"};
  bool changed = false;
  // With height 100 and micro index 4 covered, "l1-old" at 100 and "l2-old" at 4 are passed over,
  // while height 101 and micro index 5 are new. The entry at position 0 is taken whatever the
  // cache covers, and the one without a transaction adds nothing.
  absorb_block_spends(entries, cache, changed);
  EXPECT_TRUE(changed);
  EXPECT_EQ(cache.known_spent_key_images, (TextSet{"seen", "imgl1-new", "imgl2-new", "imgzero"}));
  EXPECT_EQ(cache.known_used_wots_pubkeys, (TextSet{"seen", "keyl1-new", "keyl2-new", "keyzero"}));

  // Full mode: a cache that claims blocks but has an empty set takes all.
  WalletCache full;
  full.last_scanned_height = 100;
  full.known_spent_key_images = {"seen"};
  changed = false;
  absorb_block_spends(entries, full, changed);
  EXPECT_EQ(full.known_used_wots_pubkeys.size(), 5u);
  EXPECT_TRUE(changed);

  // A text already held still raises the flag.
  changed = false;
  // Takes only the "zero" entry, whose texts the cache received above. The sets do not grow, so a
  // raised flag does not prove that the cache holds anything new.
  absorb_block_spends(std::span(entries).subspan(4, 1), cache, changed);
  EXPECT_TRUE(changed);

  // The view form reads the same members.
  std::vector<BlockEntry> block_entries;
  // Moves the values out of entries, so this has to stay after the last test that reads them.
  for (auto& e : entries) block_entries.emplace_back(std::move(e));
  const ChainView view = ChainView().appended(std::move(block_entries));
  WalletCache from_view;
  from_view.last_scanned_height = 100;
  from_view.last_scanned_micro_index = 4;
  from_view.known_spent_key_images = {"seen"};
  from_view.known_used_wots_pubkeys = {"seen"};
  changed = false;
  absorb_block_spends(view, from_view, changed);
  EXPECT_EQ(from_view.known_spent_key_images, cache.known_spent_key_images);
}

TEST(NextUnusedWotsIndex, SkipsTheKeysSeenOnTheChain) {
  const std::string seed_hex = wallet().keys.master_seed_hex;
  const Bytes seed = *hex_decode(seed_hex);
  WalletCache cache;
  // The keys come from the first 32 bytes of the 64-byte seed. With indexes 3 and 4 marked as
  // used, a search from 3 moves on to 5, while one from 2 stops at once because 2 is free. "xyz"
  // is not hex and "abc" has an odd length; for such seeds the starting index comes back
  // unchanged.
  cache.known_used_wots_pubkeys.insert(wots_keygen_from_seed(ByteView(seed).first(32), 3).public_key);
  cache.known_used_wots_pubkeys.insert(wots_keygen_from_seed(ByteView(seed).first(32), 4).public_key);
  EXPECT_EQ(next_unused_wots_index(cache, seed_hex, 3), 5u);
  EXPECT_EQ(next_unused_wots_index(cache, seed_hex, 2), 2u);
  EXPECT_EQ(next_unused_wots_index(cache, "xyz", 3), 3u);
  EXPECT_EQ(next_unused_wots_index(cache, "abc", 3), 3u);
}

// A chain with a mix of outputs: the wallet's on both layers, others',
// markers, a memo, a transaction that does not read, and entries at 0.
ChainView mixed_chain() {
  std::vector<BlockEntry> entries;
  for (std::uint64_t height = 0; height < 24; ++height) {
    std::vector<TransactionOutput> outputs;
    outputs.push_back(testing::value_output(stranger_key(), "pq_orba_", 5, OutputSize::Compact));
    if (height % 3 == 0) outputs.push_back(testing::value_output(wallet().public_key, "pq_orba_", height + 1, OutputSize::Compact));
    if (height % 4 == 1) outputs.push_back(testing::value_output(wallet().public_key, "L2_ORBA_", 100 + height, OutputSize::Compact));
    if (height % 5 == 2) outputs.push_back(testing::memo_output(wallet().public_key, "pq_orba_", "MSG:salut"));
    outputs.push_back(testing::clear_output("LOTTERY_RESERVE", "", "9"));
    const bool is_l2 = height % 2 == 1;
    // Heights 0, 7, 14 and 21 are stored as height 0. Odd heights become L2 entries with half the
    // height, rounded down, as micro index: 1 gives 0, and 23 gives 11, the highest in this chain.
    entries.push_back(entry_of(height % 7 == 0 ? 0 : height, is_l2, is_l2 ? height / 2 : 0, testing::transfer(outputs)));
  }
  testing::FakeBlock broken;
  broken.height = 30;
  // Valid JSON whose outputs member has the wrong type. At height 30, above the other entries,
  // this one alone decides the final last_scanned_height.
  broken.raw_transaction_json = R"({"outputs":"not a list"})";
  entries.emplace_back(json::parse(testing::block_entry_json(broken)).value());
  return ChainView().appended(std::move(entries));
}

// Holds its own copies of the texts, so two scans compare by content and the records outlive the
// callback. No payload and an empty payload stay distinct.
struct Seen {
  std::uint64_t height;
  std::string address;
  std::optional<std::string> payload;
  bool operator==(const Seen&) const = default;
};

std::vector<Seen> scan(const ChainView& view, WalletCache& cache, bool& changed, unsigned threads) {
  std::vector<Seen> seen;
  // The callback appends to seen without a lock, so it relies on the scan calling it from one
  // thread at a time, whatever the number of workers.
  scan_wallet_outputs(
      view, wallet().secret_key, cache, changed,
      [&](const BlockEntry& entry, const OutputView& output, const std::string* payload) {
        seen.push_back({entry.height(), std::string(output.stealth_address),
                        payload ? std::optional<std::string>(*payload) : std::nullopt});
      },
      threads);
  return seen;
}

TEST(ScanWalletOutputs, ManyThreadsGiveWhatOneThreadGives) {
  const ChainView view = mixed_chain();
  for (const std::uint64_t covered : {0, 9}) {
    WalletCache one_cache, many_cache;
    one_cache.last_scanned_height = many_cache.last_scanned_height = covered;
    bool one_changed = false, many_changed = false;
    const auto one = scan(view, one_cache, one_changed, 1);
    const auto many = scan(view, many_cache, many_changed, 8);
    // Comparing vectors compares their order too, so the threaded scan must report outputs in the
    // same sequence as the single thread.
    EXPECT_EQ(one, many);
    EXPECT_EQ(one_cache, many_cache);
    EXPECT_EQ(one_changed, many_changed);
    EXPECT_EQ(one_cache.last_scanned_height, 30u) << "the entry that does not read counts too";
    EXPECT_EQ(one_cache.last_scanned_micro_index, 11u);
  }
}

TEST(ScanWalletOutputs, EveryAddressedOutputOfANewEntryIsTriedAndStored) {
  const ChainView view = mixed_chain();
  WalletCache cache;
  bool changed = false;
  const auto seen = scan(view, cache, changed, 0);
  std::size_t opened = 0;
  for (const Seen& s : seen) {
    if (s.payload) ++opened;
    if (!s.payload) continue;
    EXPECT_TRUE(s.address.starts_with("pq_orba_") || s.address.starts_with("L2_ORBA_"));
  }
  // The chain holds 19 outputs sealed to the wallet: 8 at loop heights divisible by 3, 6 with L2
  // addresses and 5 memos.
  EXPECT_GT(opened, 10u);
  // Every opened payload of an entry at a position above 0 is in the cache,
  // so the next pass (now covering everything) sees the same payloads.
  WalletCache again = cache;
  bool changed_again = false;
  const auto second = scan(view, again, changed_again, 0);
  std::size_t at_zero = 0;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    if (seen[i].height == 0) {
      at_zero += seen[i].payload.has_value();
      continue;  // never covered: opened again, same result
    }
    EXPECT_EQ(second[i], seen[i]) << i;
  }
  EXPECT_GT(at_zero, 0u);
  // The second pass has nothing to store: its payloads come from the cache or, at position 0, are
  // opened without being kept.
  EXPECT_FALSE(changed_again);
}

class ScanCacheSaveTest : public testing::TempDataDirTest {
 protected:
  // wallet_folder() only names the path, so the folder is made here, before a test saves into it.
  ScanCacheSaveTest() { std::filesystem::create_directories(data_dir_.wallet_folder()); }
};

// Two scans that started from the same cache and save at once: neither
// save loses what the other added.
TEST_F(ScanCacheSaveTest, RacingSavesAreMerged) {
  for (int round = 0; round < 20; ++round) {
    WalletCache base;
    base.last_scanned_height = 10;
    ASSERT_TRUE(save_wallet_cache("Principal", base));
    WalletCache first = base, second = base;
    first.last_scanned_height = 12;
    first.known_spent_key_images = {"a" + std::to_string(round)};
    first.my_decrypted_payloads = {{"capsule-a", "1|x"}};
    second.last_scanned_micro_index = 3;
    second.known_used_wots_pubkeys = {"k" + std::to_string(round)};
    second.my_decrypted_payloads = {{"capsule-b", "2|y"}};
    // A failed ASSERT returns from the lambda only, so both threads still reach their join.
    std::thread one([&] { ASSERT_TRUE(save_wallet_cache_merged("Principal", first)); });
    std::thread two([&] { ASSERT_TRUE(save_wallet_cache_merged("Principal", second)); });
    one.join();
    two.join();
    const WalletCache saved = load_wallet_cache("Principal");
    // The merge keeps the higher position for each layer, 12 from first and 3 from second, and
    // unites the sets and the payloads.
    EXPECT_EQ(saved.last_scanned_height, 12u);
    EXPECT_EQ(saved.last_scanned_micro_index, 3u);
    EXPECT_EQ(saved.known_spent_key_images, TextSet{"a" + std::to_string(round)});
    EXPECT_EQ(saved.known_used_wots_pubkeys, TextSet{"k" + std::to_string(round)});
    EXPECT_EQ(saved.my_decrypted_payloads.size(), 2u);
  }
}

// A save that knows the file is still as it loaded it writes without reading
// it again; one that finds the file changed since merges it in.
TEST_F(ScanCacheSaveTest, TheLoadStampSparesTheReadOnlyWhileNothingElseSaved) {
  WalletCache base;
  base.known_spent_key_images = {"base"};
  ASSERT_TRUE(save_wallet_cache("Principal", base));
  WalletCacheStamp stamp;
  WalletCache mine = load_wallet_cache("Principal", stamp);
  ASSERT_TRUE(stamp.exists);
  mine.known_spent_key_images.insert("mine");
  WalletCache other = base;
  other.known_used_wots_pubkeys = {"other"};
  // Changes the file after the stamp was taken, so mine is saved with a stale stamp and must be
  // merged; writing it as it stands would lose "other".
  ASSERT_TRUE(save_wallet_cache_merged("Principal", other));
  ASSERT_TRUE(save_wallet_cache_merged("Principal", mine, &stamp));
  const WalletCache saved = load_wallet_cache("Principal");
  EXPECT_EQ(saved.known_spent_key_images, (TextSet{"base", "mine"}));
  EXPECT_EQ(saved.known_used_wots_pubkeys, TextSet{"other"});

  WalletCacheStamp fresh;
  WalletCache again = load_wallet_cache("Principal", fresh);
  again.last_scanned_height = 9;
  ASSERT_TRUE(save_wallet_cache_merged("Principal", again, &fresh));
  EXPECT_EQ(load_wallet_cache("Principal"), again);
}

// The scan's memo keeps each outcome under the commitment as well as the
// payload: an output that copies a real output's capsule and vault (so the
// cache gives it the same payload) over another commitment is refused even
// after the real one passed, and the outcome stays the same when asked again.
TEST(PayloadChecks, AnOutcomeIsKeptForItsCommitmentAndPayloadOnly) {
  const TransactionOutput real = testing::value_output(wallet().public_key, "pq_orba_", 7'000);
  TransactionOutput copy = testing::value_output(wallet().public_key, "pq_orba_", 1'000);
  // The copy keeps its own commitment to 1,000, while its payload now states 7,000 and the real
  // output's blinding.
  copy.kyber_capsule = real.kyber_capsule;
  copy.aes_vault = real.aes_vault;
  const BlockEntry entry = entry_of(5, false, 0, testing::transfer({real, copy}));
  const std::string payload = *open_sealed_output(real.kyber_capsule, real.aes_vault, wallet().secret_key);
  PayloadChecks checks;
  // The first round works the outcomes out and the second asks for the same ones again. The real
  // output goes first, so a memo kept by payload alone would pass the copy as well.
  for (int round = 0; round < 2; ++round) {
    EXPECT_TRUE(checks.backs(entry, entry.outputs()[0], payload)) << round;
    EXPECT_FALSE(checks.backs(entry, entry.outputs()[1], payload)) << round;
  }
}

}  // namespace
}  // namespace orbanite
