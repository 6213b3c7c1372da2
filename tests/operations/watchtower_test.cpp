// The swap watchtower against the loopback node: the merge with the shared
// cache file, the swaps it skips, the buyer's claim (only against a lock on
// its own chain), the seller's BTC claim (only with a secret of the swap's
// hash, only on a broadcast the node says succeeded), and what it prints.
#include "operations/dex/watchtower.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <cctype>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "primitives/common/encoding.h"
#include "primitives/common/hash.h"
#include "primitives/lattice/lattice.h"
#include "tests/support/fake_remote.h"
#include "tests/support/output_sealer.h"
#include "tests/support/temp_data_dir.h"
#include "wallet/chain/block_cache.h"
#include "wallet/files/wallet_paths.h"

namespace orbanite::ops {
namespace {

using testing::FakeAnswer;
using testing::FakeBlock;
using testing::FakeRemote;
using testing::RecordedRequest;
using testing::RemoteRole;

// Runs whole passes of swap_watchtower_task against a fake node and reads what each leaves behind:
// messages to the screen, console lines, requests and the swap cache file. SetUp gives the node
// empty answers; a test then places swaps in the cache or behind /swaps, blocks in the served
// chain and secrets in the fixture, and calls run(). Secrets, files and recorded requests outlive
// a pass within one test, so loops clear or offset what the next case must not see. A few tests
// call the claim, merge and lock functions directly.
struct SwapKey {
  std::string secret;  // 64 lowercase hex
  std::string hash;    // its SHA-256, 64 lowercase hex
};

// The hash is taken over the 32 raw bytes, not over their hex text. Different fills give unrelated
// swaps, and the same fill gives the same pair again.
SwapKey swap_key(std::uint8_t fill) {
  const Bytes secret(32, fill);
  return {hex_encode(secret), hex_encode(sha256(secret))};
}

// Built once and kept to the end of the program, so the reference stays valid. Its number, 99,
// differs from the 7 of the fixture's wallet, which makes it the counterparty throughout.
const WalletKeys& other_wallet() {
  static const WalletKeys keys = testing::sealer_wallet_keys(99);
  return keys;
}

// Keeps the order of the list, so comparing two results checks the order as well as the content.
std::vector<std::string> hashes_of(const std::vector<SwapContract>& swaps) {
  std::vector<std::string> hashes;
  for (const auto& swap : swaps) hashes.push_back(swap.htlc_hash);
  return hashes;
}

// The claim's JSON with its commitment words taken out, and those words: the
// commitment of a clear amount still carries fresh noise.
struct ClaimParts {
  // An ordered object, so comparing two of them also compares the order of their members.
  nlohmann::ordered_json rest;
  std::vector<std::uint64_t> words;
};
// Reads the first output, so it expects a claim that has one; a missing or mistyped member throws
// and fails the test. With the words replaced by a fixed text, two claims built separately compare
// equal in all the rest.
ClaimParts claim_parts(const std::string& claim_json) {
  ClaimParts parts{nlohmann::ordered_json::parse(claim_json), {}};
  auto& commitment = parts.rest["outputs"][0]["lattice_commitment"];
  parts.words = commitment["t_vector"].get<std::vector<std::uint64_t>>();
  commitment["t_vector"] = "…";
  return parts;
}

// The commitment of `amount` under the zero blinding: the amount in word 0,
// and noise of at most 12 either way in every word.
bool commits_in_clear(const std::vector<std::uint64_t>& words, std::uint64_t amount) {
  if (words.size() != lattice::kLweDimension) return false;
  for (std::size_t d = 0; d < words.size(); ++d) {
    // Adding 12 turns the two-sided range into a single comparison: noise of -3 becomes 9 and +12
    // becomes 24, while -13 wraps to 2^64 - 1 and fails.
    const std::uint64_t noise = words[d] - (d == 0 ? amount : 0) + 12;  // modulo 2^64
    if (noise > 24) return false;
  }
  return true;
}

// The watchtower's own console lines (the transport prints its own).
std::string watchtower_lines(const std::string& console) {
  std::string kept;
  std::size_t at = 0;
  while (at < console.size()) {
    std::size_t end = console.find('\n', at);
    // A last line without a newline ends at the last character: for "ab", end is 1, the line is
    // the two characters, and the next start is 2, which stops the loop.
    if (end == std::string::npos) end = console.size() - 1;
    const std::string line = console.substr(at, end + 1 - at);
    // Lines are kept whole, with their newline, so a test can compare the remaining console text
    // exactly.
    if (line.find("WATCHTOWER") != std::string::npos || line.find("[DEBUG]") != std::string::npos) kept += line;
    at = end + 1;
  }
  return kept;
}

// Holds one fake node, one wallet and its secrets for a test. The builders below describe a swap
// from the wallet's side, and run() performs one pass and collects its effects.
class WatchtowerTest : public testing::TempDataDirTest {
 protected:
  // The fake node must be in place before a pass makes its first request, and the wallet folder
  // must exist before put_cache writes into it. The empty answers let a test state just the routes
  // it cares about; a later on_node for the same route takes over.
  void SetUp() override {
    testing::use_fake_remote(remote);
    std::filesystem::create_directories(data_dir_.wallet_folder());
    remote.on_node("GET", "/pool", FakeAnswer{200, "[]"});
    remote.on_node("GET", "/swaps", FakeAnswer{200, "[]"});
    remote.serve_chain({});
  }

  // The wallet buys: it pays BTC and claims the seller's ORBA.
  SwapContract buying(const SwapKey& key, std::uint64_t flames = 2'500'000'000) const {
    // The default amount, 2'500'000'000 flames, is what the buyer tests lock on the chain, whole
    // or in parts of 2'000'000'000 and 500'000'000.
    SwapContract swap;
    swap.buyer_orba_address = keys.orba_address;
    swap.buyer_btc_address = keys.btc_address;
    swap.buyer_btc_pubkey = "02aa";
    swap.seller_orba_address = other_wallet().orba_address;
    swap.seller_btc_address = other_wallet().btc_address;
    swap.seller_btc_pubkey = "03bb";
    swap.orba_amount_flames = flames;
    swap.btc_amount_sats = 50'000;
    swap.htlc_hash = key.hash;
    return swap;
  }
  // The wallet sells: it locks ORBA and claims the buyer's BTC.
  SwapContract selling(const SwapKey& key) const {
    // Starts from a purchase and swaps all four addresses; the public keys, the amounts and the
    // hash stay.
    SwapContract swap = buying(key);
    swap.buyer_orba_address = other_wallet().orba_address;
    swap.buyer_btc_address = other_wallet().btc_address;
    swap.seller_orba_address = keys.orba_address;
    swap.seller_btc_address = keys.btc_address;
    return swap;
  }
  // Neither side is the running wallet's.
  SwapContract foreign(const SwapKey& key) const {
    // buying() already names the other wallet as seller, so replacing the buyer's two addresses
    // leaves the running wallet on no side.
    SwapContract swap = buying(key);
    swap.buyer_orba_address = other_wallet().orba_address;
    swap.buyer_btc_address = other_wallet().btc_address;
    return swap;
  }

  // The seller's lock on the chain: `amounts` sealed to `owner` under `prefix`.
  FakeBlock lock_block(std::uint64_t height, const std::string& hash, const std::vector<std::uint64_t>& amounts,
                       const WalletKeys& owner, std::string_view prefix = "htlc_orba_") const {
    // The owner's public key decides who can open the outputs: sealed to this wallet it is a lock
    // it can claim, sealed to another it is one this wallet can merely see by its hash.
    const Bytes key = testing::wallet_public_key(owner);
    std::vector<TransactionOutput> outputs;
    for (std::uint64_t amount : amounts)
      outputs.push_back(testing::value_output(key, prefix, amount, testing::OutputSize::Compact));
    FakeBlock block;
    block.height = height;
    block.timestamp = 1'700'000'000 + static_cast<std::int64_t>(height);
    block.transaction = testing::transfer(std::move(outputs));
    // Replaces the kind of a plain transfer. The timeout of 999'999 lies far above the heights
    // used with it; the tests on expiry set their own.
    block.transaction.tx_type = HTLCLock{hash, 999'999};
    return block;
  }

  std::filesystem::path cache_file() const { return data_dir_.wallet_folder() / "active_swaps_cache.json"; }
  void put_cache(const std::vector<SwapContract>& swaps) const {
    data_dir_.put_wallet_file("active_swaps_cache.json", write_swap_list(swaps));
  }
  std::vector<SwapContract> cache() const {
    // A file that is absent or does not parse reads as no swaps.
    auto swaps = read_swap_list(data_dir_.wallet_file("active_swaps_cache.json"));
    return swaps ? *swaps : std::vector<SwapContract>{};
  }

  struct PassResult {
    std::vector<UiMessage> messages;
    std::string console;
    // Looks at the last message alone, so it is null when something else was sent after DexLoaded.
    // The pointer leads into messages and lives as long as this result.
    const UiMessage::DexLoaded* dex() const {
      return messages.empty() ? nullptr : messages.back().get_if<UiMessage::DexLoaded>();
    }
    // The texts of the Success and Failure messages, "+" or "-" first.
    std::vector<std::string> texts() const {
      // Keeps the order of arrival and leaves other kinds of message out. A completed swap becomes
      // "done " and its hash, so one comparison covers announcement, outcome and order.
      std::vector<std::string> out;
      for (const auto& m : messages) {
        if (const auto* s = m.get_if<UiMessage::Success>()) out.push_back("+" + s->text);
        if (const auto* f = m.get_if<UiMessage::Failure>()) out.push_back("-" + f->text);
        if (const auto* c = m.get_if<UiMessage::SwapCompleted>()) out.push_back("done " + c->htlc_hash);
      }
      return out;
    }
  };

  PassResult run(const std::set<std::string>& completed = {}) {
    auto [sender, receiver] = make_ui_channel();
    ::testing::internal::CaptureStdout();
    // The capture ends right after this call, before a check can print into it. The messages are
    // drained without waiting, so the pass must have sent them all by the time it returns.
    swap_watchtower_task(keys, completed, secrets, sender, GuiContext());
    PassResult result;
    result.console = watchtower_lines(::testing::internal::GetCapturedStdout());
    while (auto message = receiver.try_receive()) result.messages.push_back(std::move(*message));
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(result.dex() != nullptr) << "every pass ends with DexLoaded";
    return result;
  }

  // The node requests whose path holds `text`.
  std::vector<RecordedRequest> requests_with(std::string_view text) const {
    // Looks at both the node and the relay, since claims are posted through the relay. The count
    // covers the test so far, or the time since the last clear_requests.
    std::vector<RecordedRequest> seen;
    for (auto& r : remote.requests())
      if ((r.role == RemoteRole::Node || r.role == RemoteRole::Relay) && r.path.find(text) != std::string::npos)
        seen.push_back(r);
    return seen;
  }

  FakeRemote remote;
  WalletKeys keys = testing::sealer_wallet_keys(7);
  // The buyer's secrets by swap hash. Empty at the start, so a test in which the wallet claims
  // must add its own entry first.
  SwapSecrets secrets;
};

TEST(BitcoinClaimText, TheHashThePaddingTheSecretIn222Characters) {
  const SwapKey key = swap_key(0x5a);
  const std::string text = bitcoin_claim_text(key.hash, key.secret);
  EXPECT_EQ(text, "02000000000101" + key.hash + std::string(64, '0') + "ffffffff" + key.secret + "00000000");
  // 14 characters of header, 64 of hash, 64 of padding, 8, 64 of secret and 8 make 222.
  EXPECT_EQ(text.size(), 222u);
  // The parts are joined as given: short texts are neither padded nor refused, so checking the
  // secret is up to the caller.
  EXPECT_EQ(bitcoin_claim_text("ab", "cd"), "02000000000101ab" + std::string(64, '0') + "ffffffffcd00000000");
}

TEST(HtlcClaimTransaction, UnsignedClearOutputToTheBuyerAndTheSecretsHashAsKey) {
  SwapContract swap;
  swap.buyer_orba_address = "acheteur-b64";
  swap.orba_amount_flames = 2'143'568'907'046;
  const SwapKey key = swap_key(0x11);
  swap.htlc_hash = key.hash;
  // The claim spends no input, pays no fee and carries no signature. What entitles it is the
  // secret in its type, and the public key field holds that secret's hash.
  const Transaction claim = htlc_claim_transaction(swap, key.secret);

  nlohmann::ordered_json output = {{"stealth_address", "acheteur-b64"},
                                   {"kyber_capsule", "HTLC_CLAIM"},
                                   {"aes_vault", "2143568907046"},
                                   {"lattice_commitment", {{"t_vector", "…"}}}};
  const nlohmann::ordered_json expected = {{"tx_type", {{"HTLCClaim", {{"secret", key.secret}}}}},
                                           {"inputs", nlohmann::ordered_json::array()},
                                           {"outputs", {output}},
                                           {"fee", 0},
                                           {"wots_signature", nullptr},
                                           {"public_key", key.hash}};
  const ClaimParts parts = claim_parts(claim.to_json());
  EXPECT_EQ(parts.rest, expected);
  EXPECT_EQ(claim.to_json().find(" "), std::string::npos) << "compact";
  // The amount is committed under zero blinding, so it can be checked against the clear text in
  // aes_vault without any key.
  EXPECT_TRUE(commits_in_clear(parts.words, 2'143'568'907'046));

  // A secret that is not even-length hex: the hash of no bytes.
  const std::string empty_hash = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
  for (std::string_view odd : {"abc", "zz", ""}) EXPECT_EQ(htlc_claim_transaction(swap, odd).public_key, empty_hash);
}

TEST(SecretMatchesHash, OnlyTheBytesThatHashToTheSwap) {
  const SwapKey key = swap_key(0x42);
  std::string upper = key.secret;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The comparison is made on decoded bytes, so uppercase hex matches. The hash offered as its own
  // secret, an empty text, and hex that is one digit short or long all fail.
  const struct {
    std::string secret;
    bool matches;
  } cases[] = {
      {key.secret, true},
      {upper, true},  // the same bytes
      {swap_key(0x43).secret, false},
      {key.hash, false},
      {"", false},
      {key.secret.substr(1), false},
      {key.secret + "0", false},
  };
  for (const auto& c : cases) EXPECT_EQ(secret_matches_hash(c.secret, key.hash), c.matches) << c.secret;
}

TEST(MergeSwaps, TheNodesVersionReplacesTheCachedOneByHash) {
  SwapContract a, b, b_node, c;
  a.htlc_hash = "a";
  b.htlc_hash = "b";
  b.orba_amount_flames = 1;
  b_node.htlc_hash = "b";
  b_node.orba_amount_flames = 2;
  c.htlc_hash = "c";
  // The cached list goes in as c, b, a and comes out as a, b, c: the result is ordered by hash.
  // For b the second list wins, so its amount is 2 and not 1.
  const auto merged = merge_swaps({c, b, a}, {b_node});
  ASSERT_EQ(merged.size(), 3u);
  EXPECT_EQ(hashes_of(merged), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(merged[1].orba_amount_flames, 2u);
  EXPECT_TRUE(merge_swaps({}, {}).empty());
}

TEST_F(WatchtowerTest, CachedSwapsAreListedAndWrittenBackWhenTheNodeListsNone) {
  const std::vector<SwapContract> cached = {buying(swap_key(1)), selling(swap_key(2))};
  put_cache(cached);
  const auto result = run();
  EXPECT_EQ(hashes_of(result.dex()->swaps), hashes_of(merge_swaps(cached, {})));
  // The file is compared byte for byte with the merged list, so it is rewritten in hash order and
  // not in the order it was put there.
  EXPECT_EQ(data_dir_.wallet_file("active_swaps_cache.json"), write_swap_list(merge_swaps(cached, {})));
}

TEST_F(WatchtowerTest, TheNodesVersionOfASwapIsKeptListedAndWritten) {
  const SwapKey key = swap_key(3);
  // The cache says 1'000 and the node 7'000 for one hash; the node's figure must reach both the
  // screen and the file.
  put_cache({buying(key, 1'000)});
  remote.on_node("GET", "/swaps", FakeAnswer{200, write_swap_list({buying(key, 7'000)})});
  const auto result = run();
  ASSERT_EQ(result.dex()->swaps.size(), 1u);
  EXPECT_EQ(result.dex()->swaps[0].orba_amount_flames, 7'000u);
  ASSERT_EQ(cache().size(), 1u);
  EXPECT_EQ(cache()[0].orba_amount_flames, 7'000u);
}

TEST_F(WatchtowerTest, NothingAnywhereLeavesNoFileAndAnEmptyList) {
  const auto result = run();
  EXPECT_TRUE(result.dex()->swaps.empty());
  // An empty merge must not create the cache file.
  EXPECT_FALSE(std::filesystem::exists(cache_file()));
}

TEST_F(WatchtowerTest, TheOrderBookAndTheNodesListReadOrCountAsEmpty) {
  Order order;
  order.id = "0a1b2c3d";
  order.order_type = "sell";
  order.amount_flames = 5;
  remote.on_node("GET", "/pool", FakeAnswer{200, "[" + nlohmann::json{{"id", "0a1b2c3d"},
                                                                        {"order_type", "sell"},
                                                                        {"amount_flames", 5},
                                                                        {"price_sats", 0},
                                                                        {"btc_address", ""},
                                                                        {"btc_pubkey", ""},
                                                                        {"orba_address", ""},
                                                                        {"expires_at", 0}}
                                                                           .dump() +
                                                           "]"});
  auto result = run();
  ASSERT_EQ(result.dex()->orders.size(), 1u);
  EXPECT_EQ(result.dex()->orders[0].id, "0a1b2c3d");

  // A refused request is reported on the console, but a 200 whose body cannot be read as a list
  // counts as empty without a line. One malformed entry is enough to empty the whole list.
  const struct {
    FakeAnswer pool, swaps;
    bool debug_line;
  } cases[] = {
      {{500, "panne"}, {503, "indisponible"}, true},
      {{200, "pas du json"}, {200, ""}, false},
      {{200, "[{\"id\":1}]"}, {200, "[{\"htlc_hash\":\"x\"}]"}, false},
  };
  for (const auto& c : cases) {
    remote.on_node("GET", "/pool", c.pool);
    remote.on_node("GET", "/swaps", c.swaps);
    result = run();
    EXPECT_TRUE(result.dex()->orders.empty()) << c.pool.body;
    EXPECT_TRUE(result.dex()->swaps.empty()) << c.swaps.body;
    EXPECT_EQ(result.console.find("❌ [DEBUG] Erreur /swaps : ❌ Rejeté par le Nœud : indisponible\n") !=
                  std::string::npos,
              c.debug_line)
        << result.console;
  }
}

TEST_F(WatchtowerTest, ACompletedSwapIsAskedNothingButStillListed) {
  const SwapKey done = swap_key(4), open = swap_key(5);
  remote.on_node("GET", "/swaps", FakeAnswer{200, write_swap_list({buying(done), selling(open)})});
  // The completed hash is left out of settlement before any request is made for it, while the open
  // sale asks for its secret once. Both remain in the list.
  const auto result = run({done.hash});
  EXPECT_TRUE(requests_with(done.hash).empty());
  EXPECT_EQ(requests_with(open.hash).size(), 1u);
  EXPECT_EQ(result.dex()->swaps.size(), 2u);
}

TEST_F(WatchtowerTest, AnotherWalletsCachedSwapsStayInTheFileUntouchedAndUnlisted) {
  const SwapKey theirs = swap_key(6), mine = swap_key(7);
  put_cache({foreign(theirs)});
  remote.on_node("GET", "/swaps", FakeAnswer{200, write_swap_list({selling(mine)})});
  // The node is ready to reveal this secret, so a pass that wrongly took the seller's path would
  // show up as a request for the hash.
  remote.on_node("GET", "/htlc/secret/" + theirs.hash,
                 FakeAnswer{200, R"({"success":true,"secret":")" + theirs.secret + "\"}"});
  const auto result = run();
  EXPECT_TRUE(requests_with(theirs.hash).empty()) << "no seller path for another wallet's swap";
  EXPECT_EQ(hashes_of(result.dex()->swaps), (std::vector<std::string>{mine.hash}));
  // The file is shared between wallets, so writing it must keep the other wallet's swap next to
  // this wallet's own.
  EXPECT_EQ(hashes_of(cache()), hashes_of(merge_swaps({foreign(theirs)}, {selling(mine)})));
}

// A swap kept for the wallet's BTC address alone (its ORBA sides name other
// wallets) makes the wallet neither buyer nor seller: nothing is settled.
TEST_F(WatchtowerTest, ASwapThatNamesTheWalletOnNeitherOrbaSideIsNotSettled) {
  const SwapKey key = swap_key(9);
  SwapContract odd = foreign(key);
  // One BTC address is enough to keep the swap in the list, but the role is decided by the ORBA
  // addresses, and both belong to another wallet.
  odd.buyer_btc_address = keys.btc_address;
  remote.on_node("GET", "/swaps", FakeAnswer{200, write_swap_list({odd})});
  remote.on_node("GET", "/htlc/secret/" + key.hash,
                 FakeAnswer{200, R"({"success":true,"secret":")" + key.secret + "\"}"});
  const auto result = run();
  EXPECT_TRUE(requests_with(key.hash).empty()) << "no seller path for a swap this wallet does not sell";
  EXPECT_EQ(result.dex()->swaps.size(), 1u);
}

TEST_F(WatchtowerTest, AHashNotOfItsFormNeverReachesAPath) {
  SwapContract odd = selling(swap_key(8));
  // A relative path, 63 digits and a slash, uppercase digits, and a valid hash followed by a
  // query. Each would change or break the request path if it were pasted into it.
  const std::string bad_hashes[] = {"../../send_tx", odd.htlc_hash.substr(1) + "/", "ABCDEF" + odd.htlc_hash.substr(6),
                                    odd.htlc_hash + "?x=1"};
  std::vector<SwapContract> swaps;
  for (const std::string& bad : bad_hashes) {
    odd.htlc_hash = bad;
    swaps.push_back(odd);
  }
  remote.on_node("GET", "/swaps", FakeAnswer{200, write_swap_list(swaps)});
  const auto result = run();
  // No node request beyond the two lists is allowed, so with no usable hash the pass does not go
  // on to the chain either.
  for (const auto& r : remote.requests())
    EXPECT_TRUE(r.role != RemoteRole::Node || r.path == "/pool" || r.path == "/swaps") << r.path;
  EXPECT_TRUE(remote.requests_to(RemoteRole::Relay).empty());
  // The refused hash is printed cut to ten characters: "../../send_tx" appears as "../../send".
  EXPECT_NE(result.console.find("⚠️ [WATCHTOWER] Swap ignoré : hash HTLC invalide (../../send)"), std::string::npos)
      << result.console;
  // Ignored for settlement, yet all four swaps still reach the screen.
  EXPECT_EQ(result.dex()->swaps.size(), 4u);
}

TEST_F(WatchtowerTest, TheBuyerClaimsALockItsOwnChainShowsAndForgetsTheSwap) {
  const SwapKey key = swap_key(9);
  secrets[key.hash] = SecretString(key.secret);
  const SwapContract swap = buying(key);
  put_cache({swap});
  // One lock paid in two outputs: 2'000'000'000 + 500'000'000 is exactly the swap's 2'500'000'000,
  // so outputs of the same transaction add up.
  remote.serve_chain({lock_block(1, key.hash, {2'000'000'000, 500'000'000}, keys)});
  remote.on_node("GET", "/htlc/lock/exists/" + key.hash, FakeAnswer{200, R"({"exists":true})"});
  remote.on_node("POST", "/htlc/claim", FakeAnswer{200, "ok"});
  const auto result = run();

  EXPECT_EQ(result.texts(), (std::vector<std::string>{"+👁️ Watchtower: Auto-Claim en cours...", "done " + key.hash}));
  const auto claims = requests_with("/htlc/claim");
  ASSERT_EQ(claims.size(), 1u);
  EXPECT_EQ(claims[0].role, RemoteRole::Relay);
  const ClaimParts sent = claim_parts(claims[0].body);
  // Compared without the commitment words, because the expected claim is built here a second time
  // and its noise differs; the words are checked on their own below.
  EXPECT_EQ(sent.rest, claim_parts(htlc_claim_transaction(swap, key.secret).to_json()).rest);
  EXPECT_TRUE(commits_in_clear(sent.words, 2'500'000'000));
  EXPECT_EQ(sent.rest["outputs"][0]["stealth_address"], keys.orba_address);
  EXPECT_EQ(sent.rest["outputs"][0]["kyber_capsule"], "HTLC_CLAIM");
  EXPECT_EQ(sent.rest["outputs"][0]["aes_vault"], "2500000000");
  EXPECT_EQ(sent.rest["fee"], 0);
  EXPECT_EQ(sent.rest["public_key"], key.hash);
  EXPECT_EQ(sent.rest["tx_type"]["HTLCClaim"]["secret"], key.secret);

  EXPECT_EQ(result.console, "🔍 [WATCHTOWER] Verrou ORBA détecté sur la blockchain pour le hash " +
                                key.hash.substr(0, 10) + " !\n🔑 [WATCHTOWER] Secret trouvé ! Tir de la transaction Claim...\n");
  // The claimed swap leaves the file at once, while the list sent to the screen is the one merged
  // at the start of the pass.
  EXPECT_TRUE(cache().empty()) << "forgotten after the claim";
  EXPECT_EQ(result.dex()->swaps.size(), 1u) << "listed as merged";
}

TEST_F(WatchtowerTest, TheBuyerKeepsItsSecretUntilItsOwnChainShowsTheWholeLock) {
  const SwapKey key = swap_key(10);
  secrets[key.hash] = SecretString(key.secret);
  remote.on_node("GET", "/swaps", FakeAnswer{200, write_swap_list({buying(key)})});
  remote.on_node("GET", "/htlc/lock/exists/" + key.hash, FakeAnswer{200, R"({"exists":true})"});
  remote.on_node("POST", "/htlc/claim", FakeAnswer{200, "ok"});
  const SwapKey other = swap_key(11);
  // The node always says the lock exists, and each chain fails one condition of its own. In the
  // second case the total is 2'499'999'999, one flame too few. In the last, two transactions would
  // reach the amount together, but a lock has to be whole within one.
  const struct {
    std::string why;
    std::vector<FakeBlock> chain;
  } cases[] = {
      {"no lock at all", {}},
      {"one flame short", {lock_block(1, key.hash, {2'000'000'000, 499'999'999}, keys)}},
      {"another hash", {lock_block(1, other.hash, {2'500'000'000}, keys)}},
      {"sealed to another wallet", {lock_block(1, key.hash, {2'500'000'000}, other_wallet())}},
      {"not under the HTLC prefix", {lock_block(1, key.hash, {2'500'000'000}, keys, "pq_orba_")}},
      {"two locks, neither whole",
       {lock_block(1, key.hash, {2'000'000'000}, keys), lock_block(2, key.hash, {500'000'000}, keys)}},
  };
  std::uint64_t height_offset = 0;
  for (const auto& c : cases) {
    // A chain of its own for each case: a fresh file and heights past the last case's.
    std::filesystem::remove(data_dir_.wallet_folder() / "Principal_chain.json");
    std::vector<FakeBlock> chain = c.chain;
    // The blocks of the first case start at height 1, those of the second at 11, and so on.
    for (FakeBlock& block : chain) block.height += height_offset;
    height_offset += 10;
    remote.serve_chain(std::move(chain));
    const auto result = run();
    EXPECT_TRUE(requests_with("/htlc/claim").empty()) << c.why;
    EXPECT_EQ(result.texts(), (std::vector<std::string>{"-Erreur Watchtower: Verrou ORBA introuvable ou insuffisant "
                                                        "sur votre chaîne : Claim reporté au prochain passage"}))
        << c.why;
    EXPECT_NE(result.console.find("⚠️ [WATCHTOWER] Verrou ORBA du hash " + key.hash.substr(0, 10) +
                                  " absent de la chaîne locale ou insuffisant : Claim reporté."),
              std::string::npos)
        << c.why;
    // Not even the first ten characters of the secret may show while the claim is held back.
    EXPECT_EQ(result.console.find(key.secret.substr(0, 10)), std::string::npos) << c.why;
  }
  // The lock arrives: the next pass claims.
  std::filesystem::remove(data_dir_.wallet_folder() / "Principal_chain.json");
  // Height 1000 lies above all the cases before it, and the secret and the swap are unchanged, so
  // the lock alone makes the difference.
  remote.serve_chain({lock_block(1000, key.hash, {2'500'000'000}, keys)});
  EXPECT_EQ(run().texts().back(), "done " + key.hash);
  // Requests were not cleared in this test, so a single claim here also confirms that none was
  // sent earlier.
  EXPECT_EQ(requests_with("/htlc/claim").size(), 1u);
}

// A lock the seller has refunded, or one whose timeout is too near for the
// claim to be mined first, never gets the secret; a lock far enough ahead does.
TEST_F(WatchtowerTest, TheBuyerKeepsItsSecretFromARefundedOrExpiringLock) {
  const SwapKey key = swap_key(40), other = swap_key(41);
  secrets[key.hash] = SecretString(key.secret);
  remote.on_node("GET", "/swaps", FakeAnswer{200, write_swap_list({buying(key)})});
  remote.on_node("GET", "/htlc/lock/exists/" + key.hash, FakeAnswer{200, R"({"exists":true})"});
  remote.on_node("POST", "/htlc/claim", FakeAnswer{200, "ok"});
  // The same whole lock as elsewhere, with the timeout chosen by the case.
  const auto lock = [&](std::uint64_t height, std::uint64_t timeout) {
    FakeBlock block = lock_block(height, key.hash, {2'500'000'000}, keys);
    block.transaction.tx_type = HTLCLock{key.hash, timeout};
    return block;
  };
  const auto refund = [&](std::uint64_t height, const std::string& hash) {
    FakeBlock block;
    block.height = height;
    block.timestamp = 1'700'000'000;
    block.transaction = testing::transfer({});
    block.transaction.tx_type = HTLCRefund{hash};
    return block;
  };
  // A block that matters just for its height: it refunds another hash, so it moves the chain
  // forward without touching the swap.
  const auto plain = [&](std::uint64_t height) { return refund(height, other.hash); };
  const std::string refunded = "-Erreur Watchtower: Verrou ORBA déjà remboursé au vendeur : aucun Claim, votre "
                               "secret reste privé";
  const std::string expiring = "-Erreur Watchtower: Verrou ORBA trop proche de son expiration : aucun Claim, votre "
                               "secret reste privé";
  const std::string claimed = "+👁️ Watchtower: Auto-Claim en cours...";
  // Heights are relative to the case's base; the chain height is the last block's.
  const struct {
    std::string why;
    std::vector<FakeBlock> chain;
    std::string text;
  } cases[] = {
      {"refunded", {lock(1, 999'999), refund(2, key.hash)}, refunded},
      {"refunded, then locked again", {lock(1, 999'999), refund(2, key.hash), lock(3, 999'999)}, refunded},
      {"another hash refunded", {lock(1, 999'999), refund(2, other.hash)}, claimed},
      {"timeout passed", {lock(1, 50), plain(100)}, expiring},
      {"timeout at the chain height", {lock(1, 100), plain(100)}, expiring},
      {"timeout exactly the margin ahead", {lock(1, 100 + kClaimTimeoutMarginBlocks), plain(100)}, expiring},
      {"timeout one past the margin", {lock(1, 101 + kClaimTimeoutMarginBlocks), plain(100)}, claimed},
      {"a near lock and a far one", {lock(1, 110), lock(2, 999'999), plain(100)}, claimed},
  };
  std::uint64_t base = 0;
  for (const auto& c : cases) {
    base += 1'000'000;
    std::filesystem::remove(data_dir_.wallet_folder() / "Principal_chain.json");
    std::vector<FakeBlock> chain = c.chain;
    for (FakeBlock& block : chain) {
      block.height += base;
      // The timeout moves with the heights, so the distance between them, which decides the case,
      // stays as written in the table.
      if (auto* htlc = std::get_if<HTLCLock>(&block.transaction.tx_type)) htlc->timeout_block += base;
    }
    remote.serve_chain(std::move(chain));
    // The count of claims and the search for the secret below concern this case alone.
    remote.clear_requests();
    const auto result = run();
    ASSERT_FALSE(result.texts().empty()) << c.why;
    // The first message, because an accepted claim is followed by the "done" one.
    EXPECT_EQ(result.texts().front(), c.text) << c.why;
    EXPECT_EQ(requests_with("/htlc/claim").size(), c.text == claimed ? 1u : 0u) << c.why;
    // The secret reaches no party unless claimed.
    bool sent = false;
    // The bodies of all recorded requests are searched, whatever their destination, for the secret
    // in its hex form.
    for (const auto& r : remote.requests()) sent = sent || r.body.find(key.secret) != std::string::npos;
    EXPECT_EQ(sent, c.text == claimed) << c.why;
  }
}

TEST_F(WatchtowerTest, TheBuyerWaitsWhenItsChainCannotBeSynced) {
  const SwapKey key = swap_key(12);
  secrets[key.hash] = SecretString(key.secret);
  remote.on_node("GET", "/swaps", FakeAnswer{200, write_swap_list({buying(key)})});
  remote.on_node("GET", "/htlc/lock/exists/" + key.hash, FakeAnswer{200, R"({"exists":true})"});
  // With /info failing the chain cannot be synced. The node's word that the lock exists is not
  // enough by itself, so the claim waits and the node's error is passed on.
  remote.on_node("GET", "/info", FakeAnswer{500, "hors service"});
  const auto result = run();
  EXPECT_TRUE(requests_with("/htlc/claim").empty());
  EXPECT_EQ(result.texts(), (std::vector<std::string>{"-Erreur Watchtower: Chaîne indisponible, verrou ORBA non "
                                                      "vérifié : ❌ Rejeté par le Nœud : hors service"}));
}

TEST_F(WatchtowerTest, OnlyABooleanTrueCountsAsALock) {
  const SwapKey key = swap_key(13);
  secrets[key.hash] = SecretString(key.secret);
  remote.on_node("GET", "/swaps", FakeAnswer{200, write_swap_list({buying(key)})});
  // A text, a number, a false, a bare true, a body that is not JSON, and a failed status with a
  // true body: all mean no lock yet.
  for (const FakeAnswer& answer : {FakeAnswer{200, R"({"exists":"true"})"}, FakeAnswer{200, R"({"exists":1})"},
                                   FakeAnswer{200, R"({"exists":false})"}, FakeAnswer{200, "true"},
                                   FakeAnswer{200, "pas du json"}, FakeAnswer{500, R"({"exists":true})"}}) {
    remote.clear_requests();
    remote.on_node("GET", "/htlc/lock/exists/" + key.hash, answer);
    const auto result = run();
    // The question is asked once per pass, and a negative answer leaves no message and no console
    // line, since waiting for the seller is the normal state.
    EXPECT_EQ(requests_with(key.hash).size(), 1u) << answer.body;
    EXPECT_TRUE(result.texts().empty()) << answer.body;
    EXPECT_TRUE(result.console.empty()) << answer.body;
  }
}

TEST_F(WatchtowerTest, ALockWithoutItsSecretIsReportedOnEveryPass) {
  const SwapKey key = swap_key(14);
  remote.on_node("GET", "/swaps", FakeAnswer{200, write_swap_list({buying(key)})});
  remote.on_node("GET", "/htlc/lock/exists/" + key.hash, FakeAnswer{200, R"({"exists":true})"});
  // Two passes, because the failure must not be remembered as handled: the message has to come
  // back for as long as the secret is missing.
  for (int pass = 0; pass < 2; ++pass) {
    const auto result = run();
    EXPECT_EQ(result.texts(), (std::vector<std::string>{"-Erreur Watchtower: Secret HTLC introuvable en local !"}));
    EXPECT_NE(result.console.find(
                  "🚨 [WATCHTOWER FATAL] Les ORBA sont verrouillés, mais le secret est introuvable !\n"),
              std::string::npos);
  }
  EXPECT_TRUE(requests_with("/htlc/claim").empty());
  // The secret is looked up before the chain, so without it no blocks are requested.
  EXPECT_TRUE(requests_with("/sync_blocks").empty());
}

TEST_F(WatchtowerTest, ARefusedClaimKeepsTheSwapForTheNextPass) {
  const SwapKey key = swap_key(15);
  secrets[key.hash] = SecretString(key.secret);
  put_cache({buying(key)});
  remote.serve_chain({lock_block(1, key.hash, {2'500'000'000}, keys)});
  remote.on_node("GET", "/htlc/lock/exists/" + key.hash, FakeAnswer{200, R"({"exists":true})"});
  remote.on_node("POST", "/htlc/claim", FakeAnswer{400, "verrou expiré"});
  for (int pass = 1; pass <= 2; ++pass) {
    const auto result = run();
    EXPECT_EQ(result.texts(), (std::vector<std::string>{"+👁️ Watchtower: Auto-Claim en cours...",
                                                        "-Erreur Watchtower: ❌ Rejeté par le Nœud : verrou expiré"}));
    EXPECT_NE(result.console.find("🚨 [WATCHTOWER ERROR] Le nœud a rejeté le Claim : ❌ Rejeté par le Nœud : verrou "
                                  "expiré\n"),
              std::string::npos);
    // Requests add up over both passes, so the totals 1 and then 2 show one new claim per pass.
    EXPECT_EQ(requests_with("/htlc/claim").size(), static_cast<std::size_t>(pass));
    // A refusal leaves the swap in the file, and that is what makes the next pass try again.
    EXPECT_EQ(cache().size(), 1u);
  }
}

TEST_F(WatchtowerTest, TheSellerBroadcastsTheClaimTextAndPrintsTenCharactersOfTheSecret) {
  const SwapKey key = swap_key(16);
  put_cache({selling(key)});
  remote.on_node("GET", "/htlc/secret/" + key.hash,
                 FakeAnswer{200, R"({"success":true,"secret":")" + key.secret + "\"}"});
  remote.on_node("POST", "/btc/broadcast", FakeAnswer{200, R"({"success":true,"txid":"ab"})"});
  const auto result = run();

  EXPECT_EQ(result.texts(), (std::vector<std::string>{"+👁️ Watchtower: Secret révélé ! Auto-Claim BTC en cours...",
                                                      "done " + key.hash}));
  // The secret is requested twice: a first time to see whether it is out, and again when the claim
  // is made.
  EXPECT_EQ(requests_with("/htlc/secret/").size(), 2u);
  const auto broadcasts = requests_with("/btc/broadcast");
  ASSERT_EQ(broadcasts.size(), 1u);
  // The body is compared exactly: the claim text sits in raw_tx, and it needs the full secret even
  // though the console shows ten characters of it.
  EXPECT_EQ(broadcasts[0].body, R"({"raw_tx":")" + bitcoin_claim_text(key.hash, key.secret) + "\"}");
  EXPECT_EQ(result.console,
            "🔍 [WATCHTOWER] Secret de l'acheteur révélé sur le réseau : " + key.secret.substr(0, 10) + " !\n");
  EXPECT_EQ(result.console.find(key.secret), std::string::npos);
  // As on the buyer's side, the settled swap is removed from the file.
  EXPECT_TRUE(cache().empty());
}

TEST_F(WatchtowerTest, TheSellerBroadcastsNothingForASecretOfAnotherHash) {
  const SwapKey key = swap_key(17);
  remote.on_node("GET", "/swaps", FakeAnswer{200, write_swap_list({selling(key)})});
  remote.on_node("POST", "/btc/broadcast", FakeAnswer{200, R"({"success":true})"});
  // Another swap's secret, the hash itself, nothing, a text that is not hex, and the right secret
  // with its first byte missing.
  for (const std::string& revealed :
       {swap_key(18).secret, key.hash, std::string(), std::string("pas-hexa"), key.secret.substr(2)}) {
    remote.clear_requests();
    remote.on_node("GET", "/htlc/secret/" + key.hash,
                   FakeAnswer{200, R"({"success":true,"secret":")" + revealed + "\"}"});
    const auto result = run();
    EXPECT_TRUE(requests_with("/btc/broadcast").empty()) << revealed;
    // The announcement comes before the secret is compared with the hash, so the screen shows both
    // messages; the broadcast is what must not happen.
    EXPECT_EQ(result.texts(),
              (std::vector<std::string>{"+👁️ Watchtower: Secret révélé ! Auto-Claim BTC en cours...",
                                        "-Erreur Watchtower BTC: Secret révélé invalide : il ne correspond pas au "
                                        "hash du swap"}))
        << revealed;
  }
  // A secret member that is not a text reads as the empty secret.
  remote.on_node("GET", "/htlc/secret/" + key.hash, FakeAnswer{200, R"({"success":true,"secret":42})"});
  EXPECT_EQ(run().texts().back(),
            "-Erreur Watchtower BTC: Secret révélé invalide : il ne correspond pas au hash du swap");
  EXPECT_TRUE(requests_with("/btc/broadcast").empty());
}

TEST_F(WatchtowerTest, ABroadcastCountsOnlyWhenTheNodeSaysSuccess) {
  const SwapKey key = swap_key(19);
  put_cache({selling(key)});
  remote.on_node("GET", "/htlc/secret/" + key.hash,
                 FakeAnswer{200, R"({"success":true,"secret":")" + key.secret + "\"}"});
  // Success has to be the boolean true; the text "true" does not count. The node's own error text
  // is shown when it gives one, and "Rejeté" stands in otherwise.
  const struct {
    FakeAnswer answer;
    std::string text;
  } cases[] = {
      {{200, R"({"success":false,"error":"mempool plein"})"}, "Erreur broadcast BTC : mempool plein"},
      {{200, R"({"success":false})"}, "Erreur broadcast BTC : Rejeté"},
      {{200, R"({"success":"true"})"}, "Erreur broadcast BTC : Rejeté"},
      {{200, "envoyé"}, "Erreur broadcast BTC : Rejeté"},
      {{500, "pas de pair"}, "Erreur broadcast BTC : ❌ Rejeté par le Nœud : pas de pair"},
  };
  for (const auto& c : cases) {
    remote.on_node("POST", "/btc/broadcast", c.answer);
    const auto result = run();
    EXPECT_EQ(result.texts(), (std::vector<std::string>{"+👁️ Watchtower: Secret révélé ! Auto-Claim BTC en cours...",
                                                        "-Erreur Watchtower BTC: " + c.text}))
        << c.answer.body;
    // The swap stays in the file after each failure, so the next case, like a next pass, finds it
    // again.
    EXPECT_EQ(cache().size(), 1u) << c.answer.body;
  }
}

TEST_F(WatchtowerTest, TheSellersSecondAskDecides) {
  const SwapKey key = swap_key(20);
  remote.on_node("GET", "/swaps", FakeAnswer{200, write_swap_list({selling(key)})});
  remote.on_node("POST", "/btc/broadcast", FakeAnswer{200, R"({"success":true})"});
  const FakeAnswer revealed{200, R"({"success":true,"secret":")" + key.secret + "\"}"};
  // The first ask reveals the secret in all three cases, so it is the second answer alone that
  // stops the broadcast.
  const struct {
    FakeAnswer second;
    std::string text;
  } cases[] = {
      {{502, "coupure"}, "-Erreur Watchtower BTC: ❌ Rejeté par le Nœud : coupure"},
      {{200, R"({"success":false,"secret":""})"}, "-Erreur Watchtower BTC: Secret non révélé"},
      {{200, "pas du json"}, "-Erreur Watchtower BTC: Secret non révélé"},
  };
  for (const auto& c : cases) {
    // Shared, because the handler is handed to the fake node and must count on the same number,
    // and atomic, because it may be called from another thread. A new counter per case makes the
    // first ask of each pass the revealing one.
    auto asked = std::make_shared<std::atomic<int>>(0);
    remote.on_node("GET", "/htlc/secret/" + key.hash, [asked, revealed, second = c.second](const RecordedRequest&) {
      return ++*asked == 1 ? revealed : second;
    });
    remote.clear_requests();
    const auto result = run();
    EXPECT_EQ(result.texts().back(), c.text);
    EXPECT_TRUE(requests_with("/btc/broadcast").empty());
  }
  // Nothing revealed at the first ask: nothing more is asked.
  remote.clear_requests();
  // An unrevealed secret is the normal wait: one request, no message.
  remote.on_node("GET", "/htlc/secret/" + key.hash, FakeAnswer{200, R"({"success":false})"});
  EXPECT_TRUE(run().texts().empty());
  EXPECT_EQ(requests_with("/htlc/secret/").size(), 1u);
}

TEST_F(WatchtowerTest, ANodesSecretReachesTheConsoleCutAndPrintable) {
  const SwapKey key = swap_key(21);
  remote.on_node("GET", "/swaps", FakeAnswer{200, write_swap_list({selling(key)})});
  // In the raw string the escape stays as six characters and becomes a real control character when
  // the JSON is read.
  remote.on_node("GET", "/htlc/secret/" + key.hash,
                 FakeAnswer{200, R"({"success":true,"secret":"\u001b[2Jabcdefghijklmnop"})"});
  const auto result = run();
  // The control character is dropped before the cut, so ten printable characters remain:
  // "[2Jabcdefg".
  EXPECT_NE(result.console.find("réseau : [2Jabcdefg !\n"), std::string::npos) << result.console;
  EXPECT_EQ(result.console.find('\x1b'), std::string::npos);
}

// The wallet's sales whose lock its chain holds come back with the list, so
// the screen does not lock them a second time; a purchase's lock, another
// hash's lock or a sale without a lock do not.
TEST_F(WatchtowerTest, ASalesLockOnTheChainComesBackWithTheList) {
  const SwapKey locked = swap_key(30), unlocked = swap_key(31), bought = swap_key(32);
  put_cache({selling(locked), selling(unlocked), buying(bought)});
  // The sale's lock is sealed to the other wallet, its buyer, so this wallet cannot open it: it
  // has to be recognised by its hash and not by its value.
  remote.serve_chain({lock_block(40, locked.hash, {2'500'000'000}, other_wallet()),
                      lock_block(41, bought.hash, {2'500'000'000}, keys),
                      lock_block(42, swap_key(33).hash, {1}, other_wallet())});
  const auto result = run();
  ASSERT_NE(result.dex(), nullptr);
  // The purchase's lock and the lock of an unknown hash are on the same chain and must stay out of
  // the set.
  EXPECT_EQ(result.dex()->locked_on_chain, (std::set<std::string>{locked.hash}));
}

TEST_F(WatchtowerTest, WithoutAChainASaleIsReportedUnlocked) {
  const SwapKey key = swap_key(34);
  put_cache({selling(key)});
  remote.serve_chain({lock_block(43, key.hash, {2'500'000'000}, other_wallet())});
  // The served chain does hold the lock, but a failing /info keeps the pass from reading it. The
  // list still arrives, with no sale marked as locked.
  remote.on_node("GET", "/info", FakeAnswer{500, "panne"});
  const auto result = run();
  ASSERT_NE(result.dex(), nullptr);
  EXPECT_TRUE(result.dex()->locked_on_chain.empty());
  EXPECT_EQ(result.dex()->swaps.size(), 1u);
}

// The same fixture under another name, for a check that asks seller_lock_state directly instead of
// running a pass.
class LockedFlamesTest : public WatchtowerTest {};

TEST_F(LockedFlamesTest, TheLargestLockOfTheHashPayingTheWallet) {
  const SwapKey key = swap_key(22), other = swap_key(23);
  const auto secret_key = hex_decode_secret(keys.kyber_secret_hex);
  ASSERT_TRUE(secret_key);
  // For this hash the locks are worth 3 + 4 = 7 and 10 to the wallet. The 1000 is sealed to
  // another wallet and the 100 belongs to another hash.
  std::vector<FakeBlock> blocks = {lock_block(1, key.hash, {3, 4}, keys), lock_block(2, key.hash, {10}, keys),
                                   lock_block(3, other.hash, {100}, keys),
                                   lock_block(4, key.hash, {1000}, other_wallet())};
  // A lock whose outputs mix the wallet's and another's: only the wallet's count.
  FakeBlock mixed = lock_block(5, key.hash, {6}, keys);
  // Worth 6 to this wallet; counting the other wallet's output too would make it 56.
  mixed.transaction.outputs.push_back(testing::value_output(testing::wallet_public_key(other_wallet()),
                                                            "htlc_orba_", 50, testing::OutputSize::Compact));
  blocks.push_back(std::move(mixed));
  // A memo claiming more than its commitment locks nothing.
  FakeBlock inflated = lock_block(7, key.hash, {2}, keys);
  // The memo says 9000 while the commitment holds 9, so this output must add nothing to the 2
  // beside it.
  inflated.transaction.outputs.push_back(
      testing::value_output_over(testing::wallet_public_key(keys), "htlc_orba_", 9000, 9));
  blocks.push_back(std::move(inflated));
  // A Standard transfer to the wallet under the HTLC prefix is no lock.
  FakeBlock plain = lock_block(6, key.hash, {5000}, keys);
  plain.transaction.tx_type = Standard{};
  blocks.push_back(std::move(plain));
  remote.serve_chain(std::move(blocks));
  const auto view = sync_chain_view("Principal");
  ASSERT_TRUE(view) << view.error();
  struct Case {
    std::string hash;
    std::uint64_t flames;
    SellerLock state;
  };
  // Asking for 10 and then for 11 pins the largest lock at exactly 10. Adding locks together, or
  // counting another wallet's output, the inflated memo or the plain transfer of 5000, would make
  // 11 claimable as well.
  const Case cases[] = {{key.hash, 10, SellerLock::claimable},  {key.hash, 11, SellerLock::missing},
                        {other.hash, 100, SellerLock::claimable}, {other.hash, 101, SellerLock::missing},
                        {swap_key(24).hash, 1, SellerLock::missing}};
  for (const Case& c : cases) {
    EXPECT_EQ(seller_lock_state(*view, 0, c.hash, c.flames, secret_key->view()), c.state) << c.hash << " " << c.flames;
  }
}

}  // namespace
}  // namespace orbanite::ops
