// The Bitcoin pieces of the payment against published data: the BIP143
// native P2WPKH example byte for byte, and the BIP173/BIP350 and Base58Check
// address lists.
#include "operations/btc_payment/btc_transaction.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "operations/btc_payment/base58.h"
#include "operations/btc_payment/btc_address.h"
#include "operations/btc_payment/btc_payment_texts.h"
#include "operations/btc_payment/btc_signing.h"
#include "primitives/common/encoding.h"
#include "tests/support/vectors.h"
#include "wallet/bitcoin/bip32.h"
#include "wallet/bitcoin/hash160.h"

namespace orbanite::bitcoin {
namespace {

// For hex the tests rely on. Bad text records a failure and yields empty bytes, so the test
// carries on to its own comparisons.
Bytes from_hex(std::string_view text) {
  auto bytes = hex_decode(text);
  EXPECT_TRUE(bytes.has_value()) << text;
  return bytes.value_or(Bytes{});
}

// One labelled hex value of the BIP143 example; the n-th when it repeats.
std::string bip143_field(const std::string& text, const std::string& label, int occurrence = 0) {
  const std::regex pattern(label + R"(\s*:?\s*([0-9a-f]+))");
  auto it = std::sregex_iterator(text.begin(), text.end(), pattern);
  for (int i = 0; i < occurrence && it != std::sregex_iterator(); ++i) ++it;
  // The loop above stops at the end of the matches, so asking for too high an occurrence lands
  // here instead of stepping past the end.
  if (it == std::sregex_iterator()) {
    ADD_FAILURE() << "no " << label << " in the BIP143 example";
    return {};
  }
  return (*it)[1];
}

struct Bip143Example {
  std::string unsigned_tx, hash_prevouts, hash_sequence, hash_outputs, sighash, signature, signed_tx;
  std::string private_key, public_key, input0_script_sig;
};

Bip143Example read_bip143_example() {
  const std::string md = testing::read_vector_file("bitcoin-published.md");
  // Cutting at the heading keeps labels from earlier sections out of the count. If the heading is
  // gone, substr throws and the test fails at once.
  const std::string text = md.substr(md.find("## BIP143 native P2WPKH example"));
  Bip143Example e;
  e.unsigned_tx = bip143_field(text, "The following is an unsigned transaction");
  e.hash_prevouts = bip143_field(text, "hashPrevouts", 1);
  e.hash_sequence = bip143_field(text, "hashSequence", 1);
  e.hash_outputs = bip143_field(text, "hashOutputs", 1);
  e.sighash = bip143_field(text, "sigHash");
  e.signature = bip143_field(text, "signature");
  e.signed_tx = bip143_field(text, "The serialized signed transaction is");
  e.private_key = bip143_field(text, "private key", 1);
  e.public_key = bip143_field(text, "public key");
  // The first input's P2PK signature script, from the signed layout lines
  // (which give it behind its length byte).
  const std::string signed_part = text.substr(text.find("The serialized signed transaction is"));
  // Matches the input count 02, a 32-byte id, vout 0, the script's length byte, the script itself
  // as the captured group, and the sequence 0xffffffee in little-endian form.
  const std::regex layout(R"(txin:\s+02 [0-9a-f]{64} 00000000 [0-9a-f]{2}([0-9a-f]{2,}) eeffffff)");
  std::smatch match;
  if (std::regex_search(signed_part, match, layout)) e.input0_script_sig = match[1];
  EXPECT_FALSE(e.input0_script_sig.empty());
  return e;
}

// The example's unsigned transaction, field by field.
BtcTransaction bip143_unsigned_transaction() {
  BtcTransaction tx;
  tx.version = 1;
  tx.lock_time = 0x11;
  auto outpoint = [](std::string_view internal_hex, std::uint32_t vout) {
    BtcOutPoint out;
    const Bytes id = from_hex(internal_hex);
    std::copy(id.begin(), id.end(), out.txid.begin());
    out.vout = vout;
    return out;
  };
  tx.inputs.push_back({outpoint("fff7f7881a8099afa6940d42d1e7f6362bec38171ea3edf433541db4e4ad969f", 0), {}, 0xffffffee, {}});
  tx.inputs.push_back({outpoint("ef51e1b804cc89d182d279655c3aa89e815b1b309fe287d9b2b55d57b90ec68a", 1), {}, 0xffffffff, {}});
  tx.outputs.push_back({112340000, from_hex("76a9148280b37df378db99f66f85c95a783a76ac7a6d5988ac")});
  tx.outputs.push_back({223450000, from_hex("76a9143bde42dbee7e4dbe6a21b2d50ce2f0167faa815988ac")});
  return tx;
}

// Follows the signing path step by step: serialization, the three shared hashes, key, digest,
// signature, and finally the whole signed transaction. Each stage is compared on its own, so the
// first failure shows where the bytes part.
TEST(Bip143Example, SighashSignatureAndSignedTransactionByteForByte) {
  const Bip143Example e = read_bip143_example();
  BtcTransaction tx = bip143_unsigned_transaction();
  EXPECT_EQ(hex_encode(serialize_transaction(tx)), e.unsigned_tx);

  // These hashes cover outpoints, sequences and outputs only. Filling in scripts and witnesses
  // later does not change them, so one midstate can serve every input.
  const Bip143Midstate midstate = bip143_midstate(tx);
  EXPECT_EQ(hex_encode(midstate.hash_prevouts), e.hash_prevouts);
  EXPECT_EQ(hex_encode(midstate.hash_sequence), e.hash_sequence);
  EXPECT_EQ(hex_encode(midstate.hash_outputs), e.hash_outputs);

  // The second input spends the P2WPKH program 1d0f17...; 6 BTC.
  const Bytes private_key = from_hex(e.private_key);
  const auto public_key = compressed_public_key(private_key);
  ASSERT_TRUE(public_key.has_value());
  EXPECT_EQ(hex_encode(*public_key), e.public_key);
  const Hash160 key_hash = hash160(*public_key);
  EXPECT_EQ(hex_encode(key_hash), "1d0f172a0ecb48aee1be1f2687d2963ae33f71a1");
  // Index 1 is the second input. Its value of 600,000,000 satoshis is part of the digest, so a
  // wrong amount would give another signature.
  const Sha256Digest sighash = bip143_sighash_all(tx, midstate, 1, p2wpkh_script_code(key_hash), 600000000);
  // The example prints the hash in internal byte order.
  EXPECT_EQ(hex_encode(sighash), e.sighash);

  // An exact match is possible because the nonce is derived from key and digest, not drawn at
  // random.
  const Bytes signature = sign_sighash_all(private_key, sighash);
  EXPECT_EQ(hex_encode(signature), e.signature);

  // Input 0 is a P2PK spend whose script is taken from the example; only input 1 is signed here.
  // Its witness holds the signature first, then the public key.
  tx.inputs[0].script_sig = from_hex(e.input0_script_sig);
  tx.inputs[1].witness = {signature, Bytes(public_key->begin(), public_key->end())};
  EXPECT_EQ(hex_encode(serialize_transaction(tx)), e.signed_tx);
  // Marker and flag, an empty witness, then two items of 0x47 and 0x21 bytes.
  EXPECT_EQ(serialize_without_witness(tx).size() + 2 + 1 + 1 + 1 + 0x47 + 1 + 0x21, serialize_transaction(tx).size());
}

// Walks the DER layout: 30, length, 02, R's length, R, 02, S's length, S, then the hash type. Two
// hundred digests make it likely that R is seen both with and without its leading zero byte.
TEST(Bip143Example, SignaturesAreLowSStrictDerOfAtMost71Bytes) {
  // Many digests under one key: every signature is strict DER with S in the
  // lower half, the form Bitcoin's relay rules require.
  const Bytes key = from_hex("619c335025c7f4012e556c2a58b2506e30b8511b53ade95ea316fd8c3286feb9");
  // Half the order of secp256k1, rounded down: the largest S that counts as low.
  const Bytes half_order = from_hex("7fffffffffffffffffffffffffffffff5d576e7357a4501ddfe92f46681b20a0");
  for (int i = 0; i < 200; ++i) {
    const Sha256Digest digest = sha256(as_bytes(std::to_string(i)));
    const Bytes sig = sign_sighash_all(key, digest);
    // Nine bytes is the smallest layout, with one-byte R and S, and makes the fixed indexes below
    // readable. The upper bound is 7 bytes of framing plus 33 for R and 32 for S.
    ASSERT_GE(sig.size(), 9u);
    EXPECT_LE(sig.size(), 72u);
    EXPECT_EQ(sig.back(), kSighashAll);
    ASSERT_EQ(sig[0], 0x30);
    // The length byte leaves out the 30, itself and the hash type at the end, hence size minus 3.
    ASSERT_EQ(sig[1], sig.size() - 3);
    ASSERT_EQ(sig[2], 0x02);
    const std::size_t r_size = sig[3];
    ASSERT_EQ(sig[4 + r_size], 0x02);
    const std::size_t s_size = sig[5 + r_size];
    ASSERT_EQ(6 + r_size + s_size + 1, sig.size());
    Bytes s(sig.begin() + 6 + static_cast<std::ptrdiff_t>(r_size), sig.end() - 1);
    EXPECT_LE(s.size(), 32u);
    // Byte vectors compare lexicographically, which matches numeric order only at equal length. A
    // shorter S is below the half order anyway, since that begins with 7f.
    if (s.size() == 32) {
      EXPECT_LE(s, half_order);
    }
    // RFC 6979: the same digest signs the same.
    EXPECT_EQ(sign_sighash_all(key, digest), sig);
  }
}

// Display order is the reverse of the stored bytes, and either letter case is read. The refused
// ids are empty, far too short, 63 digits, 66 digits, and 64 with a letter that is not hex.
TEST(TransactionId, DisplayHexIsReversedAndChecked) {
  const auto id = txid_from_display_hex("9f96ade4b41d5433f4eda31e1738ec2b36f6e7d1420d94a6af99801a88f7f7ff");
  ASSERT_TRUE(id.has_value());
  EXPECT_EQ(hex_encode(*id), "fff7f7881a8099afa6940d42d1e7f6362bec38171ea3edf433541db4e4ad969f");
  EXPECT_TRUE(txid_from_display_hex("9F96ADE4B41D5433F4EDA31E1738EC2B36F6E7D1420D94A6AF99801A88F7F7FF"));
  for (std::string_view bad : {"", "9f96", "9f96ade4b41d5433f4eda31e1738ec2b36f6e7d1420d94a6af99801a88f7f7f",
                               "9f96ade4b41d5433f4eda31e1738ec2b36f6e7d1420d94a6af99801a88f7f7ff00",
                               "zf96ade4b41d5433f4eda31e1738ec2b36f6e7d1420d94a6af99801a88f7f7ff"}) {
    EXPECT_FALSE(txid_from_display_hex(bad)) << bad;
  }
}

// One line of the address file. On valid lines the second field holds the network; on the others
// it holds the reason for refusal, used only in failure messages.
struct AddressVector {
  std::string kind, network_or_reason, address, script_hex;
};

// Blank lines and those starting with # are skipped. Lines of a "-valid" kind give network,
// address and script; others give the address, then free text to the end of the line. Fields split
// at whitespace, so addresses containing blanks are tested separately below.
std::vector<AddressVector> read_address_vectors() {
  std::istringstream in(testing::read_vector_file("bitcoin-addresses.txt"));
  std::vector<AddressVector> vectors;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    AddressVector v;
    fields >> v.kind;
    if (v.kind.ends_with("-valid")) {
      fields >> v.network_or_reason >> v.address >> v.script_hex;
    } else {
      fields >> v.address;
      std::getline(fields, v.network_or_reason);
    }
    vectors.push_back(v);
  }
  return vectors;
}

// Parsing accepts an address of any known network and reports which one; check_test_network then
// decides whether a payment may use it. Both steps are checked on each valid line, and invalid
// lines must already fail in parsing.
TEST(RecipientAddress, PublishedListsParseToTheirScriptsAndNetworks) {
  const auto vectors = read_address_vectors();
  int valid = 0, invalid = 0;
  for (const auto& v : vectors) {
    const auto parsed = parse_btc_address(v.address);
    if (v.kind.ends_with("-valid")) {
      ++valid;
      ASSERT_TRUE(parsed.has_value()) << v.address;
      EXPECT_EQ(hex_encode(parsed->script_pubkey), v.script_hex) << v.address;
      const bool test = v.network_or_reason == "test";
      EXPECT_EQ(parsed->network, test ? BtcNetwork::kTest : BtcNetwork::kMain) << v.address;
      // The payment's check: test-network forms pass, the others give the text.
      const auto checked = btc_address_error(check_test_network(*parsed));
      EXPECT_EQ(checked.ok(), test) << v.address;
      if (!test) {
        EXPECT_EQ(checked.error(), texts::kNotTestnetAddress) << v.address;
      }
    } else {
      ++invalid;
      EXPECT_FALSE(parsed.has_value()) << v.address << ":" << v.network_or_reason;
    }
  }
  // Every list of the file was read.
  EXPECT_GE(valid, 15);
  EXPECT_GE(invalid, 19);
}

// Nothing is trimmed and no "bitcoin:" prefix is removed, so pasted text with a stray blank or
// newline is refused. All-uppercase Bech32 is still a proper form.
TEST(RecipientAddress, TextIsTakenExactlyAsGiven) {
  const struct {
    std::string text;
    bool parses;
  } cases[] = {
      {"tb1q6rz28mcfaxtmd6v789l9rrlrusdprr9pqcpvkl", true},
      {"TB1Q6RZ28MCFAXTMD6V789L9RRLRUSDPRR9PQCPVKL", true},
      {"tb1q6rz28mcfaxtmd6v789l9rrlrusdprr9pqcpvkl ", false},
      {" tb1q6rz28mcfaxtmd6v789l9rrlrusdprr9pqcpvkl", false},
      {"bitcoin:tb1q6rz28mcfaxtmd6v789l9rrlrusdprr9pqcpvkl", false},
      {"mpXwg4jMtRhuSpVq4xS3HFHmCmWp9NyGKt\n", false},
      {"", false},
      {"tb1", false},
      {std::string(200, '1'), false},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_btc_address(c.text).has_value(), c.parses) << "[" << c.text << "]";
}

// Keeping regtest as its own network lets the payment call such an address one of the wrong
// network, not an invalid one.
TEST(RecipientAddress, RegtestSegwitIsAnAddressButNotTheTestNetwork) {
  const auto regtest = parse_btc_address("bcrt1qw508d6qejxtdg4y5r3zarvary0c5xw7kygt080");
  ASSERT_TRUE(regtest.has_value());
  EXPECT_EQ(regtest->network, BtcNetwork::kRegtest);
  EXPECT_EQ(hex_encode(regtest->script_pubkey), "0014751e76e8199196d454941c45d1b3a323f1433bd6");
  EXPECT_FALSE(check_test_network(*regtest));
}

// Each leading "1" stands for one zero byte. The first text has 21 of them before its checksum and
// must give 21 zeros; dropping them would shift the version byte of addresses that start with "1".
TEST(Base58Check, DecodeKeepsLeadingZeros) {
  struct Case {
    const char* text;
    Bytes payload;
  };
  const Case cases[] = {{"1111111111111111111114oLvT2", Bytes(21, 0)},
                        {"KZst2beNvAJ", Bytes{0x6f, 1, 2, 3}},
                        {"11VmypLhv", Bytes{0, 0, 0xff}},
                        {"PA7wHSw", Bytes{0xc4}},
                        {"1A1zP1eP5QGefi2DMPTfTL5SLmv7DivfNa", from_hex("0062e907b15cbf27d5425399ebf6f0fb50ebb88f18")}};
  for (const Case& c : cases) {
    const auto payload = base58check_decode(c.text);
    ASSERT_TRUE(payload.has_value()) << c.text;
    EXPECT_EQ(*payload, c.payload) << c.text;
  }
  EXPECT_FALSE(base58check_decode("1"));  // fewer than the checksum's bytes
  EXPECT_FALSE(base58check_decode("I1zP1eP5QGefi2DMPTfTL5SLmv7DivfNa"));
  EXPECT_FALSE(base58check_decode("\xc3\xa9"));
}

}  // namespace
}  // namespace orbanite::bitcoin
