/*
 * Checks BIP32 key derivation, BIP84 addresses and the public key hash against known answers. Data
 * runs from a seed through derive_path to a private key, then to the compressed public key and the
 * witness address, and comparing each stage as hex shows which one went wrong. Some expected
 * values come from vector files read at run time, the others stand in the tests. A result that a
 * later line dereferences is guarded by ASSERT, which ends the test, while plain value comparisons
 * use EXPECT so that the remaining ones still report.
 */
#include "wallet/bitcoin/bip32.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "primitives/common/encoding.h"
#include "tests/support/vectors.h"
#include "wallet/bitcoin/address.h"
#include "wallet/bitcoin/hash160.h"

namespace orbanite::bitcoin {
namespace {

// Text that does not decode fails the running test but does not stop it: the caller goes on with
// empty bytes.
Bytes from_hex(const std::string& text) {
  auto bytes = hex_decode(text);
  EXPECT_TRUE(bytes) << text;
  return bytes.value_or(Bytes{});
}

// ASSERT macros need a function returning void, so a failure is recorded with EXPECT and an empty
// string is returned, which then differs from the expected hex too.
std::string public_key_hex(const ExtendedPrivateKey& key) {
  const auto public_key = compressed_public_key(key.private_key);
  EXPECT_TRUE(public_key);
  return public_key ? hex_encode(*public_key) : std::string();
}

TEST(Bip32, Vector1EveryPath) {
  const auto vector = nlohmann::json::parse(testing::read_vector_file("bip32-vector1.json"));
  const Bytes seed = from_hex(vector["seed_hex"]);
  // An empty list would skip the loop and let the test pass without checking a single key.
  ASSERT_FALSE(vector["keys"].empty());
  for (const auto& entry : vector["keys"]) {
    const std::string path = entry["path"];
    SCOPED_TRACE(path);
    const auto key = derive_path(seed, path);
    ASSERT_TRUE(key.ok()) << key.error();
    EXPECT_EQ(hex_encode(key->private_key), entry["privkey_hex"].get<std::string>());
    EXPECT_EQ(public_key_hex(*key), entry["pubkey_hex"].get<std::string>());
  }
}

// Deriving step by step agrees with the path form, and the chain code is
// carried: m/0'/1 from m/0' is not m/1 from the master.
TEST(Bip32, ChildStepsMatchThePathForm) {
  const Bytes seed = from_hex("000102030405060708090a0b0c0d0e0f");
  const auto master = master_key_from_seed(seed);
  ASSERT_TRUE(master.ok());
  const auto hardened = derive_child(*master, kHardenedIndex + 0);
  ASSERT_TRUE(hardened.ok());
  const auto normal = derive_child(*hardened, 1);
  ASSERT_TRUE(normal.ok());
  const auto by_path = derive_path(seed, "m/0'/1");
  ASSERT_TRUE(by_path.ok());
  EXPECT_EQ(hex_encode(normal->private_key), hex_encode(by_path->private_key));
  EXPECT_EQ(hex_encode(normal->chain_code), hex_encode(by_path->chain_code));
  const auto other = derive_child(*master, 1);
  ASSERT_TRUE(other.ok());
  EXPECT_NE(hex_encode(other->private_key), hex_encode(normal->private_key));
}

TEST(Bip84, TestNetworkKeysAndAddresses) {
  const auto vectors = nlohmann::json::parse(testing::read_vector_file("bip84-testnet.json"));
  ASSERT_FALSE(vectors.empty());
  for (const auto& entry : vectors) {
    SCOPED_TRACE(entry["name"].get<std::string>());
    const auto key = derive_path(from_hex(entry["seed_hex"]), entry["path"].get<std::string>());
    ASSERT_TRUE(key.ok()) << key.error();
    EXPECT_EQ(hex_encode(key->private_key), entry["privkey_hex"].get<std::string>());
    const auto public_key = compressed_public_key(key->private_key);
    ASSERT_TRUE(public_key);
    EXPECT_EQ(hex_encode(*public_key), entry["pubkey_hex"].get<std::string>());
    EXPECT_EQ(p2wpkh_address(kTestnetHrp, *public_key), entry["address"].get<std::string>());
  }
}

// The published main-network lines of the same seed, read from the
// Markdown vector file: "m/...: pubkey <hex>, address <bech32>".
TEST(Bip84, PublishedMainNetworkVectors) {
  std::istringstream in(testing::read_vector_file("bitcoin-published.md"));
  std::string line;
  Bytes seed;
  int checked = 0;
  while (std::getline(in, line)) {
    // The seed line comes before its path lines and stays in force until the next one; 11 is the
    // length of "seed_hex = ".
    if (line.rfind("seed_hex = ", 0) == 0) seed = from_hex(line.substr(11));
    const auto pubkey_at = line.find(": pubkey ");
    const auto address_at = line.find(", address ");
    // rfind with position 0 matches only at the start of the line, so prose that merely mentions
    // such a path is skipped.
    if (line.rfind("m/84'", 0) != 0 || pubkey_at == std::string::npos || address_at == std::string::npos) continue;
    const std::string path = line.substr(0, pubkey_at);
    SCOPED_TRACE(path);
    // Also stops the test when a path line comes before any seed line, since the seed is then
    // still empty.
    ASSERT_EQ(seed.size(), 64u);
    const auto key = derive_path(seed, path);
    ASSERT_TRUE(key.ok());
    const auto public_key = compressed_public_key(key->private_key);
    ASSERT_TRUE(public_key);
    // The key starts after the 9 characters of ": pubkey " and ends where ", address " begins.
    EXPECT_EQ(hex_encode(*public_key), line.substr(pubkey_at + 9, address_at - pubkey_at - 9));
    EXPECT_EQ(p2wpkh_address("bc", *public_key), line.substr(address_at + 10));
    ++checked;
  }
  // Without this count, a change in the file's layout would skip every line and still pass.
  EXPECT_EQ(checked, 3) << "vector lines found";
}

TEST(Hash160, KnownPublicKeyHash) {
  // The P2WPKH program of the published BIP143 example key.
  const Bytes public_key = from_hex("025476c2e83188368da1ff3e292e7acafcdb3566bb0ad253f62fc70f07aeee6357");
  EXPECT_EQ(hex_encode(hash160(public_key)), "1d0f172a0ecb48aee1be1f2687d2963ae33f71a1");
}

TEST(Bip32, PathParsing) {
  struct Case {
    const char* path;
    std::optional<std::vector<std::uint32_t>> indexes;
  };
  // The bare "m" is valid and gives an empty list, which is not the same as no result. 2147483647
  // is the largest number a step may hold: 2147483648 would already fall in the hardened range,
  // and 4294967296 would wrap to 0 in 32 bits.
  const std::vector<Case> cases = {
      {"m", std::vector<std::uint32_t>{}},
      {"m/84'/1'/0'/0/0", std::vector<std::uint32_t>{kHardenedIndex + 84, kHardenedIndex + 1, kHardenedIndex, 0, 0}},
      {"m/0h/2147483647H", std::vector<std::uint32_t>{kHardenedIndex, kHardenedIndex + 2147483647u}},
      {"", std::nullopt},
      {"M/0", std::nullopt},
      {"m/", std::nullopt},
      {"m//0", std::nullopt},
      {"m/0/", std::nullopt},
      {"m/-1", std::nullopt},
      {"m/+1", std::nullopt},
      {"m/01", std::nullopt},
      {"m/2147483648", std::nullopt},
      {"m/4294967296", std::nullopt},
      {"m/1''", std::nullopt},
      {"m/1x", std::nullopt},
      {"0/1", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_derivation_path(c.path), c.indexes) << c.path;
  }
}

TEST(Bip32, RefusesInvalidSeedsAndKeys) {
  // Seeds of 16 to 64 bytes are accepted; both ends are tried from inside and outside.
  EXPECT_FALSE(master_key_from_seed(Bytes(15, 1)).ok());
  EXPECT_FALSE(master_key_from_seed(Bytes(65, 1)).ok());
  EXPECT_TRUE(master_key_from_seed(Bytes(16, 1)).ok());
  EXPECT_TRUE(master_key_from_seed(Bytes(64, 1)).ok());
  EXPECT_FALSE(derive_path(Bytes(64, 1), "m/x").ok());

  // Zero, the group order n and 31-byte keys are not private keys.
  const Bytes order = from_hex("fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141");
  EXPECT_FALSE(compressed_public_key(Bytes(32, 0)));
  EXPECT_FALSE(compressed_public_key(order));
  EXPECT_FALSE(compressed_public_key(Bytes(31, 1)));
  // Both kinds of step are tried because BIP32 feeds the public key into a normal child but the
  // private key into a hardened one, so a hardened step could miss a bad key that the public key
  // computation would refuse.
  ExtendedPrivateKey broken{SecretBytes(ByteView(order)), SecretBytes(32)};
  EXPECT_FALSE(derive_child(broken, 0).ok());
  EXPECT_FALSE(derive_child(broken, kHardenedIndex).ok());
}

}  // namespace
}  // namespace orbanite::bitcoin
