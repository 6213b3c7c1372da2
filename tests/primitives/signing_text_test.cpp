/*
 * Fixes the exact text of a transaction that gets signed, and the SHA-512 hash taken over it. The
 * text is the transaction kind with its members, the outputs in square brackets, then the fee,
 * with nothing between these parts. Since the hash covers this text byte for byte, any change in
 * spacing, member order, number format or escaping gives another signing hash. The tests go from
 * whole examples through each kind and the escaping of texts to the hash of a long text.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "primitives/common/encoding.h"
#include "primitives/common/hash.h"
#include "primitives/signing/signing.h"

namespace orbanite {
namespace {

// Capsule and vault are the same for every output, so the expected texts below differ only in
// address and commitment vector.
TransactionOutput output(std::string address, std::vector<std::uint64_t> t_vector) {
  return TransactionOutput{.stealth_address = std::move(address),
                           .kyber_capsule = "c0ffee",
                           .aes_vault = "5a5a",
                           .lattice_commitment = LWECommitment{.t_vector = std::move(t_vector)}};
}

TEST(SigningText, WorkedHtlcLockExample) {
  Transaction tx;
  tx.tx_type = HTLCLock{.hash = "a1b2", .timeout_block = 900};
  // The last number is the largest 64-bit unsigned value; it must print in full as an unsigned
  // decimal, not as -1.
  tx.outputs = {output("pq_orba_0011223344556677", {7, 0, 18446744073709551615ull})};
  tx.fee = 100;
  // Inputs, signature and key text are not part of the text.
  tx.inputs.resize(2);
  // These members are set to values that would be visible if they leaked into the text.
  tx.wots_signature = WotsSignature{.chains = {"ab"}};
  tx.public_key = "ignored";
  EXPECT_EQ(transaction_signing_text(tx),
            "HTLCLock { hash: \"a1b2\", timeout_block: 900 }[TransactionOutput { stealth_address: "
            "\"pq_orba_0011223344556677\", kyber_capsule: \"c0ffee\", aes_vault: \"5a5a\", lattice_commitment: "
            "LWECommitment { t_vector: [7, 0, 18446744073709551615] } }]100");
}

// The smallest text: a kind without members has no braces, an empty output list still prints its
// brackets, and a fee left unset prints as 0.
TEST(SigningText, EmptyCoinbase) {
  Transaction tx;
  tx.tx_type = Coinbase{};
  EXPECT_EQ(transaction_signing_text(tx), "Coinbase[]0");
}

// The expected text covers the kind alone; the loop below adds the ending for outputs and fee.
struct KindCase {
  TransactionType kind;
  std::string text;
};

// Each kind's name and members in declaration order; the transaction has no
// outputs and fee 0, so each text ends in "[]0".
TEST(SigningText, EveryKindWithItsMembers) {
  // Every member has its own value, so two members printed in the wrong order or under each
  // other's name cannot go unnoticed.
  const SwapContract swap{.buyer_orba_address = "ba",
                          .buyer_btc_address = "bb",
                          .buyer_btc_pubkey = "bp",
                          .seller_orba_address = "sa",
                          .seller_btc_address = "sb",
                          .seller_btc_pubkey = "sp",
                          .orba_amount_flames = 5,
                          .btc_amount_sats = 6,
                          .htlc_hash = "hh"};
  // Kinds without members print their bare name, the others a braced list. Nested lists are tried
  // empty and filled, and two swaps show the comma and space between elements. The timestamp is
  // signed, and its lowest value is included because it has no positive counterpart in 64 bits:
  // printing it by negating first would overflow.
  const KindCase cases[] = {
      {Coinbase{}, "Coinbase"},
      {MicroCoinbase{}, "MicroCoinbase"},
      {Standard{}, "Standard"},
      {HTLCLock{.hash = "h", .timeout_block = 0}, "HTLCLock { hash: \"h\", timeout_block: 0 }"},
      {HTLCClaim{.secret = "s"}, "HTLCClaim { secret: \"s\" }"},
      {HTLCRefund{.hash = "h"}, "HTLCRefund { hash: \"h\" }"},
      {DexSettlement{.clearing_price_sats = 1, .total_volume_flames = 2, .swaps = {}},
       "DexSettlement { clearing_price_sats: 1, total_volume_flames: 2, swaps: [] }"},
      {DexSettlement{.clearing_price_sats = 1, .total_volume_flames = 2, .swaps = {swap, swap}},
       "DexSettlement { clearing_price_sats: 1, total_volume_flames: 2, swaps: [SwapContract { buyer_orba_address: "
       "\"ba\", buyer_btc_address: \"bb\", buyer_btc_pubkey: \"bp\", seller_orba_address: \"sa\", "
       "seller_btc_address: \"sb\", seller_btc_pubkey: \"sp\", orba_amount_flames: 5, btc_amount_sats: 6, "
       "htlc_hash: \"hh\" }, SwapContract { buyer_orba_address: \"ba\", buyer_btc_address: \"bb\", "
       "buyer_btc_pubkey: \"bp\", seller_orba_address: \"sa\", seller_btc_address: \"sb\", seller_btc_pubkey: "
       "\"sp\", orba_amount_flames: 5, btc_amount_sats: 6, htlc_hash: \"hh\" }] }"},
      {HTLCLottery{.target_block = 12, .player_pubkey = "p"}, "HTLCLottery { target_block: 12, player_pubkey: \"p\" }"},
      {LotteryPayout{.target_block = 13, .winner_pubkey = "w"},
       "LotteryPayout { target_block: 13, winner_pubkey: \"w\" }"},
      {MiningShare{.miner_address = "m", .nonce = 3, .hash = "h", .timestamp = -1700000000},
       "MiningShare { miner_address: \"m\", nonce: 3, hash: \"h\", timestamp: -1700000000 }"},
      {MiningShare{.miner_address = "", .nonce = 0, .hash = "", .timestamp = std::numeric_limits<std::int64_t>::min()},
       "MiningShare { miner_address: \"\", nonce: 0, hash: \"\", timestamp: -9223372036854775808 }"},
      {L2Stake{.l2_name = "n", .sequencer_pubkey = "k"}, "L2Stake { l2_name: \"n\", sequencer_pubkey: \"k\" }"},
      {L2Unstake{.l2_name = "n"}, "L2Unstake { l2_name: \"n\" }"},
      {L2Anchor{.l2_name = "n", .state_root = "r", .sequencer_signature = "s", .withdrawals = {}},
       "L2Anchor { l2_name: \"n\", state_root: \"r\", sequencer_signature: \"s\", withdrawals: [] }"},
      {L2Anchor{.l2_name = "n", .state_root = "r", .sequencer_signature = "s", .withdrawals = {output("w", {})}},
       "L2Anchor { l2_name: \"n\", state_root: \"r\", sequencer_signature: \"s\", withdrawals: [TransactionOutput { "
       "stealth_address: \"w\", kyber_capsule: \"c0ffee\", aes_vault: \"5a5a\", lattice_commitment: LWECommitment { "
       "t_vector: [] } }] }"},
      {L2BridgeLock{.l2_target_name = "t", .l2_receiver_pubkey = "r"},
       "L2BridgeLock { l2_target_name: \"t\", l2_receiver_pubkey: \"r\" }"},
  };
  for (const KindCase& c : cases) {
    // A new transaction for each case keeps the outputs empty and the fee at 0, as the fixed
    // ending requires.
    Transaction tx;
    tx.tx_type = c.kind;
    EXPECT_EQ(transaction_signing_text(tx), c.text + "[]0");
  }
}

TEST(SigningText, OutputsAreSeparatedAndTheFeeFollows) {
  Transaction tx;
  tx.tx_type = Standard{};
  tx.outputs = {output("a", {1}), output("b", {})};
  // The largest fee follows the closing bracket directly, without a space or separator.
  tx.fee = 18446744073709551615ull;
  EXPECT_EQ(transaction_signing_text(tx),
            "Standard[TransactionOutput { stealth_address: \"a\", kyber_capsule: \"c0ffee\", aes_vault: \"5a5a\", "
            "lattice_commitment: LWECommitment { t_vector: [1] } }, TransactionOutput { stealth_address: \"b\", "
            "kyber_capsule: \"c0ffee\", aes_vault: \"5a5a\", lattice_commitment: LWECommitment { t_vector: [] } }]"
            "18446744073709551615");
}

// The form is what must stand between the quotes of the printed text, while the text is the raw
// input.
struct EscapeCase {
  const char* name;
  std::string text;
  std::string form;
};

// Text forms, as the secret of an HTLC claim.
TEST(SigningText, EscapesOfTexts) {
  using namespace std::string_literals;
  const EscapeCase cases[] = {
      {"plain", "abc XYZ 09", "abc XYZ 09"},
      {"quote and backslash", "a\"b\\c", "a\\\"b\\\\c"},
      {"single quote", "l'heure", "l'heure"},
      {"tab cr lf", "\t\r\n", "\\t\\r\\n"},
      {"nul", "a\0b"s, "a\\0b"},
      {"other control", "\x01\x1f\x7f", "\\u{1}\\u{1f}\\u{7f}"},
      {"C1 control", "\u0085", "\\u{85}"},
      {"accented letter", "é", "é"},
      {"emoji", "✅ 😀", "✅ 😀"},
      {"combining mark", "e\u0301", "e\\u{301}"},
      // Grapheme_Extend is a property, not a category: letters and spacing
      // marks that carry it are escaped, a spacing mark without it is not.
      {"enclosing mark", "\u20dd", "\\u{20dd}"},
      {"extending modifier letter", "\uff9e", "\\u{ff9e}"},
      {"extending spacing mark", "\u09be", "\\u{9be}"},
      {"spacing mark", "\u0903", "\u0903"},
      {"zero width joiner", "\u200d", "\\u{200d}"},
      {"format", "\u200b\ufeff", "\\u{200b}\\u{feff}"},
      {"no-break space", "\u00a0", "\\u{a0}"},
      {"ideographic space", "\u3000", "\\u{3000}"},
      {"line and paragraph separators", "\u2028\u2029", "\\u{2028}\\u{2029}"},
      {"private use", "\ue000\U000f0000", "\\u{e000}\\u{f0000}"},
      {"unassigned", "\u0378\U000effff", "\\u{378}\\u{effff}"},
      {"invalid byte", "a\xff" "b", "a\xEF\xBF\xBD" "b"},
      {"truncated sequence", "\xe2\x82" "x", "\xEF\xBF\xBD" "x"},
      {"encoded surrogate", "\xed\xa0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"overlong slash", "\xc0\xaf", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"truncated at end", "\xf0\x9f\x98", "\xEF\xBF\xBD"},
  };
  for (const EscapeCase& c : cases) {
    Transaction tx;
    // The claim has a single text member, so the whole output apart from the escaped form is
    // constant.
    tx.tx_type = HTLCClaim{.secret = c.text};
    EXPECT_EQ(transaction_signing_text(tx), "HTLCClaim { secret: \"" + c.form + "\" }[]0") << c.name;
  }
}

// A ten-output transfer with full commitments: the streamed digest is the
// digest of the whole text, across every chunk boundary.
TEST(TransactionSigningHash, IsTheDigestOfTheWholeText) {
  Transaction tx;
  // The accented letter stays as two UTF-8 bytes and U+200B is escaped, so the hash is also
  // checked on text that is not copied unchanged.
  tx.tx_type = HTLCLock{.hash = "h\u00e9\u200b", .timeout_block = 77};
  for (int i = 0; i < 10; ++i) {
    std::vector<std::uint64_t> t(1024);
    // The product wraps modulo 2^64, which is well defined for unsigned numbers and spreads the
    // values over many digit counts. The XOR makes the outputs differ: entry 0 is simply i.
    for (std::size_t j = 0; j < t.size(); ++j) t[j] = (j * 0x9e3779b97f4a7c15ull) ^ static_cast<std::uint64_t>(i);
    tx.outputs.push_back(output("pq_orba_" + std::to_string(i), std::move(t)));
  }
  tx.fee = 1000;
  const std::string text = transaction_signing_text(tx);
  // Guards the test itself: a short text might fit in one chunk, and the comparison would then say
  // nothing about the boundaries.
  ASSERT_GT(text.size(), 100000u);
  EXPECT_EQ(transaction_signing_hash(tx), sha512(as_bytes(text)));

  // The other extreme, a text of only eleven characters, must be hashed in full as well.
  Transaction coinbase;
  coinbase.tx_type = Coinbase{};
  EXPECT_EQ(transaction_signing_hash(coinbase), sha512(as_bytes("Coinbase[]0")));
}

}  // namespace
}  // namespace orbanite
