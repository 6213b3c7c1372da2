// Encrypted messages and document proofs against the loopback node: the
// memo output and its change, the L1 and L2 forms, the destination forms,
// the length cap, and the inbox reading both back from the chain.
#include "operations/memo/memo.h"

#include <gtest/gtest.h>

#include "operations/pipeline/output_memo.h"
#include "operations/pipeline/spend_recipes.h"
#include "primitives/signing/signing.h"
#include "spend_fixture.h"
#include "tests/support/wots_verifier.h"
#include "wallet/chain/block_cache.h"
#include "wallet/tasks/scan_tasks.h"

namespace orbanite::ops {
namespace {

using testing::FakeAnswer;
using testing::FakeBlock;
using testing::kOrba;

const std::string kHash = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

class MemoTest : public testing::SpendTest {
 protected:
  Outcome message(std::string recipient, std::string text, bool on_l2 = false) {
    return send_message_task(MessageRequest{std::move(recipient), std::move(text), on_l2, wallet()});
  }
  Outcome proof(bool on_l2 = false) { return notarize_task(NotaryRequest{kHash, on_l2, wallet()}); }
  // The prefix is eight characters long, which the address comparison in the inbox test relies on
  // when it cuts at position 8.
  std::string friend_address() const { return "pq_orba_" + friend_keys.orba_address; }
};

TEST_F(MemoTest, TheInboxShowsASentMessageAndANotarisedDocument) {
  // Two coins of 1 ORBA let each memo spend one of them whole, so both transactions end with the
  // same change: 1'000'000'000 - 1000 = 999'999'000 flames.
  serve({{mine(1 * kOrba)}, {mine(1 * kOrba)}});
  const Outcome sent = message(friend_address(), "bonjour | à toi");
  ASSERT_TRUE(sent.succeeded) << sent.text;
  EXPECT_EQ(sent.text, "✅ Message envoyé ! (Index WOTS: 1)");
  EXPECT_EQ(sent.next_wots_index, 1u);
  const Outcome anchored = proof();
  ASSERT_TRUE(anchored.succeeded) << anchored.text;
  EXPECT_EQ(anchored.text, "✅ Preuve d'Existence gravée ! (Index WOTS: 2)");

  const auto transactions = posted_transactions();
  ASSERT_EQ(transactions.size(), 2u);
  for (const Transaction& memo : transactions) {
    EXPECT_TRUE(std::holds_alternative<Standard>(memo.tx_type.kind()));
    EXPECT_EQ(memo.fee, 1000u);
    ASSERT_EQ(memo.outputs.size(), 2u);  // the memo, then the change
    ASSERT_TRUE(memo.wots_signature.has_value());
    EXPECT_TRUE(orbanite::testing::wots_signature_verifies(memo.wots_signature->chains, memo.public_key,
                                                           transaction_signing_hash(memo)));
    EXPECT_EQ(memo.outputs[0].lattice_commitment.t_vector.size(), 1024u);
    EXPECT_TRUE(memo.outputs[0].stealth_address.starts_with("pq_orba_"));
    const auto change = opened(memo.outputs[1], keys);
    ASSERT_TRUE(change.has_value());
    EXPECT_EQ(read_output_memo(*change)->amount.units(), kOrba - 1000);
  }
  // The message opens for the friend only, the proof for the wallet only;
  // each payload is "0|{64 hex}|{kind}:{content}", the content unchanged.
  EXPECT_FALSE(opened(transactions[0].outputs[0], keys).has_value());
  const auto letter = opened(transactions[0].outputs[0], friend_keys);
  ASSERT_TRUE(letter.has_value());
  // The offsets used below come from the fixed head of the payload: two characters for "0|", then
  // 64 hex characters at positions 2 to 65, then the separator at 66. The text holds a '|' of its
  // own, so a reader that split on every separator would cut the message short.
  ASSERT_GT(letter->size(), 67u);
  EXPECT_EQ(letter->substr(0, 2), "0|");
  EXPECT_EQ(letter->substr(2, 64).find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(letter->substr(66), "|MSG:bonjour | à toi");
  // The output's address carries the first 16 characters of the hex inside the sealed payload, so
  // someone who opens the memo can match the two.
  EXPECT_EQ(transactions[0].outputs[0].stealth_address.substr(8), letter->substr(2, 16));
  const auto deed = opened(transactions[1].outputs[0], keys);
  ASSERT_TRUE(deed.has_value());
  EXPECT_EQ(deed->substr(66), "|POE:" + kHash);

  // Both transactions reach the chain; each wallet's inbox pass reads its own.
  std::vector<FakeBlock> chain = served;
  // Heights go on from the last served block. After the loop height belongs to the proof and
  // height - 1 to the message, which is what the block labels below are checked against.
  std::uint64_t height = chain.back().height;
  for (const Transaction& memo : transactions) {
    FakeBlock block;
    block.height = ++height;
    block.timestamp = 1'800'000'000 + static_cast<std::int64_t>(height);
    block.transaction = memo;
    chain.push_back(std::move(block));
  }
  serve_blocks(chain, std::to_string(height));

  auto friend_view = sync_chain_view("Ami");
  ASSERT_TRUE(friend_view.ok()) << friend_view.error();
  const std::vector<InboxItem> friend_inbox = inbox_from_chain("Ami", *friend_view, friend_keys);
  // One item, although the friend's pass goes over both memo transactions: the proof and the two
  // change outputs are sealed to the other wallet.
  ASSERT_EQ(friend_inbox.size(), 1u);
  EXPECT_EQ(friend_inbox[0].kind, "MSG");
  EXPECT_EQ(friend_inbox[0].content, "bonjour | à toi");
  EXPECT_EQ(friend_inbox[0].network, "L1");
  EXPECT_EQ(friend_inbox[0].block_label, "Bloc #" + std::to_string(height - 1));

  auto own_view = sync_chain_view("Principal");
  ASSERT_TRUE(own_view.ok()) << own_view.error();
  const std::vector<InboxItem> own_inbox = inbox_from_chain("Principal", *own_view, keys);
  // The two change outputs also open with these keys, but they carry plain amounts and no message
  // or proof, so they must not show up as inbox items.
  ASSERT_EQ(own_inbox.size(), 1u);
  EXPECT_EQ(own_inbox[0].kind, "POE");
  EXPECT_EQ(own_inbox[0].content, kHash);
  EXPECT_EQ(own_inbox[0].block_label, "Bloc #" + std::to_string(height));
}

TEST_F(MemoTest, TheFeeAloneIsSpentAndTheChangeAppearsOnlyAboveIt) {
  const struct {
    std::uint64_t coin;
    // A memo carries an amount of 0, so the coin has to cover just the 1000 fee. A coin of 1000
    // leaves nothing and the memo stands alone; a coin of 1001 leaves 1 flame, which is enough for
    // a change output.
    std::size_t outputs;
  } cases[] = {{1000, 1}, {1001, 2}};
  for (const auto& c : cases) {
    posted.clear();
    serve({{mine(c.coin)}});
    const Outcome sent = message(friend_address(), "");
    ASSERT_TRUE(sent.succeeded) << c.coin << ": " << sent.text;
    const auto transactions = posted_transactions();
    ASSERT_EQ(transactions.size(), 1u);
    EXPECT_EQ(transactions[0].inputs.size(), 1u);
    ASSERT_EQ(transactions[0].outputs.size(), c.outputs) << c.coin;
    const auto empty = opened(transactions[0].outputs[0], friend_keys);
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->substr(66), "|MSG:");  // an empty message is sealed too
    if (c.outputs == 2) {
      EXPECT_EQ(read_output_memo(*opened(transactions[0].outputs[1], keys))->amount.units(), 1u);
    }
  }
}

TEST_F(MemoTest, OnL2TheMemoSpendsL2CoinsOnly) {
  serve({{mine(5 * kOrba)}});
  const Outcome refused = message(friend_address(), "salut", true);
  EXPECT_FALSE(refused.succeeded);
  // The 5 ORBA on L1 are ignored for an L2 memo, even though they exceed the fee many times over.
  EXPECT_EQ(refused.text, "❌ Fonds insuffisants pour payer les frais réseau.");
  EXPECT_TRUE(posted_transactions().empty());

  serve({{mine(1 * kOrba, "L2_ORBA_")}});
  const Outcome anchored = proof(true);
  ASSERT_TRUE(anchored.succeeded) << anchored.text;
  const auto transactions = posted_transactions();
  ASSERT_EQ(transactions.size(), 1u);
  // The L2 fee is 100 flames, against 1000 on L1. Both the memo and its change must carry the L2
  // prefix, otherwise the change would leave the layer it was spent on.
  EXPECT_EQ(transactions[0].fee, 100u);
  for (const auto& output : transactions[0].outputs) EXPECT_TRUE(output.stealth_address.starts_with("L2_ORBA_"));
}

TEST_F(MemoTest, DestinationForms) {
  const std::string bare = friend_keys.orba_address;
  const struct {
    std::string destination;
    // The accepted forms differ only in what precedes the key. In the '+' and '/' cases that
    // character replaces the first one of the key, so the length stays right and the character
    // alone causes the refusal. The padding case adds a single '=' to an otherwise valid key.
    bool valid;
  } cases[] = {
      {"pq_orba_" + bare, true},
      {"L2_ORBA_" + bare, true},
      {"orbanite:pq_orba_" + bare, true},
      {bare, true},
      {"htlc_orba_" + bare, false},
      {"pq_orba_" + bare + "=", false},
      {"pq_orba_+" + bare.substr(1), false},
      {"pq_orba_/" + bare.substr(1), false},
      {"pq_orba_" + bare.substr(0, 100), false},  // decodes, but is no Kyber key
      {"", false},
  };
  // The accepted forms must all decode to the same raw key, so the comparison is made on bytes and
  // not on the address text.
  const Bytes expected = orbanite::testing::wallet_public_key(friend_keys);
  for (const auto& c : cases) {
    auto decoded = decode_message_destination_key(c.destination);
    EXPECT_EQ(decoded.ok(), c.valid) << c.destination.substr(0, 20);
    if (decoded.ok()) {
      EXPECT_EQ(*decoded, expected);
    } else {
      EXPECT_EQ(decoded.error(), "Adresse ORBA invalide");
    }
  }
  // Refused before anything is asked of the node.
  remote.clear_requests();
  const Outcome refused = message("htlc_orba_" + bare, "x");
  EXPECT_EQ(refused.text, "Adresse ORBA invalide");
  EXPECT_TRUE(remote.requests().empty());
}

TEST_F(MemoTest, ContentIsCappedSoTheTransactionStaysAcceptable) {
  EXPECT_TRUE(check_memo_content(std::string(kMaxMemoContentBytes, 'a')).ok());
  // The cap is inclusive: 4096 bytes pass and 4097 do not. The size is counted in bytes, so
  // accented letters in UTF-8 use it up faster than plain ones.
  const auto too_long = check_memo_content(std::string(kMaxMemoContentBytes + 1, 'a'));
  ASSERT_FALSE(too_long.ok());
  EXPECT_EQ(too_long.error(), "❌ Message trop long : 4097 octets (4096 au plus).");

  serve({{mine(1 * kOrba)}});
  remote.clear_requests();
  const Outcome refused = message(friend_address(), std::string(5000, 'e'));
  EXPECT_EQ(refused.text, "❌ Message trop long : 5000 octets (4096 au plus).");
  // The length is checked before the node is asked for anything and before a key is taken, so an
  // overlong message costs nothing.
  EXPECT_FALSE(refused.next_wots_index.has_value());
  EXPECT_TRUE(remote.requests().empty());

  const Outcome longest = message(friend_address(), std::string(kMaxMemoContentBytes, 'e'));
  ASSERT_TRUE(longest.succeeded) << longest.text;
  const auto payload = opened(posted_transactions().at(0).outputs[0], friend_keys);
  ASSERT_TRUE(payload.has_value());
  // The head "0|" plus 64 hex characters makes 66, "|MSG:" adds 5 and the content 4096, so 4167
  // bytes in total: the longest text arrives whole.
  EXPECT_EQ(payload->size(), 66 + 5 + kMaxMemoContentBytes);
}

TEST_F(MemoTest, ANameIsLookedUpFirstAndOnlyWithItsExactSuffix) {
  serve({{mine(1 * kOrba)}});
  const Outcome unknown = message("inconnu.orba", "x");
  EXPECT_EQ(unknown.text, "Le domaine 'inconnu.orba' n'existe pas.");

  // The suffix test is case sensitive. This text is therefore not looked up as a name but decoded
  // as an address, which explains the different error.
  const Outcome capitals = message("inconnu.ORBA", "x");
  EXPECT_EQ(capitals.text, "Adresse ORBA invalide");

  // The name's address belongs to the friend while its owner entry is an unrelated text. The
  // message must be sealed to the address, and the last check proves it by opening the memo with
  // the friend's keys.
  remote.set_directory({{"seed.orba", remote.seed_data_text()}, {"ami.orba", friend_keys.orba_address}},
                       {{"seed.orba", remote.relay_public_key_hex()}, {"ami.orba", "quelqu'un"}});
  const Outcome named = message("ami.orba", "coucou");
  ASSERT_TRUE(named.succeeded) << named.text;
  EXPECT_TRUE(opened(posted_transactions().at(0).outputs[0], friend_keys).has_value());
}

}  // namespace
}  // namespace orbanite::ops
