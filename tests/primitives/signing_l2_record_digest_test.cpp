/*
 * These tests fix the exact bytes that l2_record_digest hashes with SHA-512. The expected message
 * is assembled by hand next to the call and compared as hex, so that a mismatch prints readably.
 * Further cases vary one member at a time to show which ones change the digest.
 */
#include <gtest/gtest.h>

#include <set>

#include "primitives/common/encoding.h"
#include "primitives/common/hash.h"
#include "primitives/signing/signing.h"

namespace orbanite {
namespace {

// The amount has eight different bytes, so a wrong byte order would change the digest. The
// accented letter takes two bytes in UTF-8.
OnsRequest sample_request() {
  return OnsRequest{.account_address = "acct",
                    .sender_pubkey = "snd",
                    .next_pubkey = "nxt",
                    .action = OnsAction::Transfer,
                    .domain_name = "café.orba",
                    .record_data = "1.2.3.4:80|key",
                    .amount = 0x0102030405060708ull,
                    .fee = 250,
                    .signature = "{\"chains\":[]}"};
}

// The bytes in their order, with no separators: texts as UTF-8, the action
// as one byte, the two numbers as 8 big-endian bytes.
TEST(L2RecordDigest, CoversTheMembersInTheirByteLayout) {
  std::string message = "acctsndnxt";
  message.push_back('\x02');
  message += "café.orba1.2.3.4:80|key";
  message += std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
  // The length must be passed: without it the string would end at the first zero byte and come out
  // empty. The last byte, 0xfa, is the fee of 250.
  message += std::string("\0\0\0\0\0\0\0\xfa", 8);
  EXPECT_EQ(hex_encode(l2_record_digest(sample_request())), hex_encode(sha512(as_bytes(message))));
}

// The action byte is part of the wire format: each action has its own number.
TEST(L2RecordDigest, ActionByteOfEachAction) {
  struct ActionCase {
    OnsAction action;
    char byte;
  };
  // The numbers are written out rather than cast from the enum, so reordering the enum would make
  // this test fail.
  const ActionCase cases[] = {{OnsAction::Register, '\x00'}, {OnsAction::Update, '\x01'},
                              {OnsAction::Transfer, '\x02'}, {OnsAction::Withdraw, '\x03'},
                              {OnsAction::StorageLock, '\x04'}, {OnsAction::StorageProof, '\x05'}};
  for (const ActionCase& c : cases) {
    OnsRequest request = sample_request();
    request.action = c.action;
    std::string message = "acctsndnxt";
    message.push_back(c.byte);
    message += "café.orba1.2.3.4:80|key";
    message += std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    message += std::string("\0\0\0\0\0\0\0\xfa", 8);
    EXPECT_EQ(hex_encode(l2_record_digest(request)), hex_encode(sha512(as_bytes(message))))
        << static_cast<int>(c.action);
  }
}

TEST(L2RecordDigest, EveryActionGivesItsOwnDigest) {
  std::set<std::string> digests;
  for (OnsAction action : {OnsAction::Register, OnsAction::Update, OnsAction::Transfer, OnsAction::Withdraw,
                           OnsAction::StorageLock, OnsAction::StorageProof}) {
    OnsRequest request = sample_request();
    request.action = action;
    // Equal digests would collapse into one set entry, leaving fewer than six.
    digests.insert(hex_encode(l2_record_digest(request)));
  }
  EXPECT_EQ(digests.size(), 6u);
}

TEST(L2RecordDigest, SignatureIsNotCoveredButEveryOtherMemberIs) {
  const Sha512Digest base = l2_record_digest(sample_request());
  OnsRequest request = sample_request();
  // A different signature must give the same digest, so the digest can be computed before the
  // signature is filled in.
  request.signature = "other";
  EXPECT_EQ(l2_record_digest(request), base);

  // Starting again from the sample undoes the previous change, so a new digest can come only from
  // the member changed next.
  request = sample_request();
  request.fee += 1;
  EXPECT_NE(l2_record_digest(request), base);
  request = sample_request();
  request.record_data += "x";
  EXPECT_NE(l2_record_digest(request), base);
}

}  // namespace
}  // namespace orbanite
