// Kyber-768 against the round-3 known-answer files.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "primitives/common/encoding.h"
#include "primitives/chacha/chacha.h"
#include "primitives/kyber/backend.h"
#include "primitives/kyber/kem.h"
#include "primitives/kyber/kem_backend.h"
#include "primitives/kyber/wallet_keypair.h"
#include "tests/support/nist_drbg.h"
#include "tests/support/vectors.h"

namespace orbanite::kyber {
namespace {

using Record = std::map<std::string, std::string>;

// "name = value" lines, one record per "count" line.
std::vector<Record> read_records(const std::string& file_name) {
  std::istringstream in(orbanite::testing::read_vector_file(file_name));
  std::vector<Record> records;
  std::string line;
  while (std::getline(in, line)) {
    // getline removes only the line feed. A carriage return left by a CRLF file would end up in
    // the value and make it invalid hex.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto eq = line.find(" = ");
    // Comments, headings and blank lines have no separator and are skipped. In "ct = AB" the
    // separator is at 2, so the value starts at 5.
    if (eq == std::string::npos) continue;
    const std::string name = line.substr(0, eq);
    // The new record is opened before the line is stored, so the count itself lands in it and
    // record.at("count") works in the traces. Fields ahead of the first count line are dropped.
    if (name == "count") records.emplace_back();
    if (!records.empty()) records.back()[name] = line.substr(eq + 3);
  }
  return records;
}

Bytes field(const Record& record, const std::string& name) {
  auto it = record.find(name);
  EXPECT_NE(it, record.end()) << "missing " << name;
  // ASSERT macros need a void function, so a missing field is recorded as a failure and an empty
  // value is returned for the caller to go on with.
  if (it == record.end()) return {};
  auto bytes = hex_decode(it->second);
  if (!bytes) {
    // The NIST file is upper case.
    std::string lower = it->second;
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    bytes = hex_decode(lower);
  }
  EXPECT_TRUE(bytes.has_value()) << name << " is not hex";
  return bytes.value_or(Bytes{});
}

std::string hex(ByteView bytes) { return hex_encode(bytes); }

// The portable code always; the AVX2 build too where the processor has it.
std::vector<Backend> backends() {
  std::vector<Backend> list = {Backend::kPortable};
  if (avx2_supported()) list.push_back(Backend::kAvx2);
  return list;
}

const char* name(Backend backend) { return backend == Backend::kAvx2 ? "avx2" : "portable"; }

// Encapsulation from the given bytes, decapsulation, the candidate test and
// implicit rejection for one record whose key pair is already made.
void check_capsule(const Record& record, const KeyPair& pair, ByteView encaps_random, Backend backend) {
  auto encapsulated = detail::encapsulate_derand(pair.public_key, encaps_random, backend);
  // An ASSERT here leaves only this helper; the calling test goes on with its next record.
  ASSERT_TRUE(encapsulated.ok());
  // The expected value is decoded and encoded again, so an upper case file compares equal to the
  // encoder's own output.
  EXPECT_EQ(hex(encapsulated->capsule), hex(field(record, "ct")));
  EXPECT_EQ(hex(encapsulated->shared_secret), hex(field(record, "ss")));

  // The capsule comes from the file and not from the encapsulation above, so matching mistakes in
  // the two directions cannot cancel out.
  auto opened = detail::decapsulate(pair.secret_key, field(record, "ct"), backend);
  ASSERT_TRUE(opened.ok());
  EXPECT_EQ(hex(opened.value()), hex(field(record, "ss")));
  auto candidate = detail::candidate_shared_secret(pair.secret_key, field(record, "ct"), backend);
  ASSERT_TRUE(candidate.ok());
  EXPECT_EQ(hex(candidate.value()), hex(field(record, "ss")));

  // The batch: the capsule, a forged one, one of the wrong length, and the
  // first two again; each entry is what the one-at-a-time test gives.
  const Bytes ct = field(record, "ct");
  Bytes forged = ct;
  forged[100] ^= 4;
  const Bytes truncated(ct.begin(), ct.end() - 1);
  // Five entries are one more than a group of four, and the bad length sits inside the first four,
  // where it must not shift or spoil its neighbours. The entries are views, so ct, forged and
  // truncated have to be named variables that outlive the call.
  const std::vector<ByteView> batch = {ct, forged, truncated, ct, forged};
  auto batched = detail::candidate_shared_secrets(pair.secret_key, batch, backend);
  ASSERT_EQ(batched.size(), batch.size());
  EXPECT_EQ(hex(batched[0].value()), hex(field(record, "ss")));
  EXPECT_EQ(hex(batched[3].value()), hex(field(record, "ss")));
  ASSERT_FALSE(batched[2].ok());
  EXPECT_EQ(batched[2].error(), KemError::kInvalidInput);
  auto forged_alone = detail::candidate_shared_secret(pair.secret_key, forged, backend);
  EXPECT_EQ(hex(batched[1].value()), hex(forged_alone.value()));
  EXPECT_EQ(hex(batched[4].value()), hex(forged_alone.value()));

  // Only records with this field are checked here. It pins the exact secret returned for a
  // rejected capsule, where the other tests only ask that it differ from the sender's.
  if (record.count("ss_ct_byte0_flipped")) {
    Bytes flipped = field(record, "ct");
    flipped[0] ^= 1;
    auto rejected = detail::decapsulate(pair.secret_key, flipped, backend);
    ASSERT_TRUE(rejected.ok());
    EXPECT_EQ(hex(rejected.value()), hex(field(record, "ss_ct_byte0_flipped")));
  }
}

TEST(KyberVectors, NistKnownAnswersThroughTheDrbg) {
  auto records = read_records("kyber768-r3-nist-kat.rsp");
  // A fixed count keeps a truncated or misread file from passing with fewer records.
  ASSERT_EQ(records.size(), 100u);
  for (Backend backend : backends()) {
    for (const auto& record : records) {
      SCOPED_TRACE(std::string(name(backend)) + " count " + record.at("count"));
      // The generator is seeded afresh for each record and backend, and its draws must keep their
      // order: d, z, then the encapsulation bytes.
      orbanite::testing::NistDrbg drbg(field(record, "seed"));
      // Key generation draws d and z in two calls, encapsulation 32 bytes.
      Bytes keygen_random = drbg.generate(32);
      // A DRBG updates its state after each request, so a single request for 64 bytes would not
      // give the same second half.
      Bytes z = drbg.generate(32);
      keygen_random.insert(keygen_random.end(), z.begin(), z.end());
      KeyPair pair = detail::keypair_derand(keygen_random, backend);
      EXPECT_EQ(hex(pair.public_key), hex(field(record, "pk")));
      EXPECT_EQ(hex(pair.secret_key), hex(field(record, "sk")));
      check_capsule(record, pair, drbg.generate(32), backend);
    }
  }
}

TEST(KyberVectors, DerandomizedFile) {
  auto records = read_records("kyber768-r3-derandomized.txt");
  // Without this check an empty file would run no loop body and pass.
  ASSERT_FALSE(records.empty());
  for (Backend backend : backends()) {
    for (const auto& record : records) {
      SCOPED_TRACE(std::string(name(backend)) + " count " + record.at("count"));
      KeyPair pair = detail::keypair_derand(field(record, "keygen_random"), backend);
      EXPECT_EQ(hex(pair.public_key), hex(field(record, "pk")));
      EXPECT_EQ(hex(pair.secret_key), hex(field(record, "sk")));
      check_capsule(record, pair, field(record, "encaps_random"), backend);
    }
  }
}

TEST(KyberVectors, WalletKeyPairFromChaCha12Seed) {
  auto records = read_records("kyber768-r3-from-chacha12-seed.txt");
  ASSERT_FALSE(records.empty());
  for (const auto& record : records) {
    SCOPED_TRACE("count " + record.at("count"));
    const Bytes master_seed = field(record, "master_seed");
    KeyPair pair = keypair_from_master_seed(master_seed);
    EXPECT_EQ(hex(pair.public_key), hex(field(record, "pk")));
    EXPECT_EQ(hex(pair.secret_key), hex(field(record, "sk")));
    // The same 64 keystream bytes through each build.
    Bytes keystream(kKeypairRandomBytes);
    // Only the first 32 seed bytes key the stream, with 12 rounds. Feeding it to keypair_derand
    // must rebuild the pair that keypair_from_master_seed gave, which ties the wallet path to the
    // plain one on each backend.
    chacha::chacha_keystream(ByteView(master_seed).first(32), 12, 0, 0, keystream);
    for (Backend backend : backends()) {
      SCOPED_TRACE(name(backend));
      KeyPair again = detail::keypair_derand(keystream, backend);
      // The secret key is not compared again here; check_capsule exercises it by opening the
      // record's capsule.
      EXPECT_EQ(hex(again.public_key), hex(field(record, "pk")));
      check_capsule(record, again, field(record, "encaps_random"), backend);
    }
  }
}

}  // namespace
}  // namespace orbanite::kyber
