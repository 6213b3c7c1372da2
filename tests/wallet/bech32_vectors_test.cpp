/*
 * Runs the Bech32 and segwit address code against published example lists, then against hand-made
 * edge cases. read_published_lists() sorts the bullets of a Markdown file by the sentence above
 * them, and the Bech32Published suite reads that file once and shares the result among its tests.
 * Those tests check minimum list sizes before looping, since a missing or reworded file would
 * otherwise leave loops with nothing to check.
 */
#include "wallet/bitcoin/bech32.h"

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>

#include "primitives/common/encoding.h"
#include "tests/support/vectors.h"

namespace orbanite::bitcoin {
namespace {

// The published lists of bitcoin-published.md, sorted by the sentence that
// introduces each list.
struct PublishedLists {
  std::vector<std::string> valid_bech32, valid_bech32m, invalid_bech32, invalid_bech32m;
  std::vector<std::pair<std::string, std::string>> valid_segwit;  // address, scriptPubKey hex
  std::vector<std::string> invalid_segwit;
};

std::string lower(std::string text) {
  // std::tolower() needs a value in the unsigned char range; a plain char may be negative.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// "0x20 + 1nwldj5" and "de1lg7wt + 0xFF" name a character that the file
// cannot hold literally.
std::string unescape_listed(const std::string& listed) {
  // Text without " + " is returned unchanged.
  const auto plus = listed.find(" + ");
  if (plus == std::string::npos) return listed;
  std::string left = listed.substr(0, plus);
  std::string right = listed.substr(plus + 3);
  // Skips the "0x" and turns the hex digits into one raw byte: "0xFF" becomes the byte 255.
  auto byte = [](const std::string& hex) { return std::string(1, static_cast<char>(std::stoi(hex.substr(2), nullptr, 16))); };
  // The side that starts with "0x" is the byte, so "0x20 + 1nwldj5" becomes a space followed by
  // "1nwldj5".
  if (left.rfind("0x", 0) == 0) return byte(left) + right;
  return left + byte(right);
}

PublishedLists read_published_lists() {
  PublishedLists lists;
  std::istringstream in(testing::read_vector_file("bitcoin-published.md"));
  enum class Kind { kNone, kValidB, kValidM, kInvalidB, kInvalidM, kValidSegwit, kInvalidSegwit } kind = Kind::kNone;
  std::string line;
  while (std::getline(in, line)) {
    // The order of these tests matters: "invalid segwit addresses" also contains "valid segwit
    // addresses", so the longer phrase must come first.
    if (line.find("invalid segwit addresses") != std::string::npos) {
      kind = Kind::kInvalidSegwit;
    } else if (line.find("valid segwit addresses") != std::string::npos) {
      kind = Kind::kValidSegwit;
    } else if (line.find("not valid Bech32m") != std::string::npos) {
      kind = Kind::kInvalidM;
    } else if (line.find("not valid Bech32 ") != std::string::npos) {
      // The trailing space in the phrase keeps Bech32m sentences out, as the colon does in "are
      // valid Bech32:".
      kind = Kind::kInvalidB;
    } else if (line.find("are valid Bech32m") != std::string::npos) {
      kind = Kind::kValidM;
    } else if (line.find("are valid Bech32:") != std::string::npos) {
      kind = Kind::kValidB;
    } else if (line.rfind("## ", 0) == 0) {
      // A new section heading ends the current list, so bullets below it are ignored until another
      // known sentence appears.
      kind = Kind::kNone;
    }
    if (line.rfind("* ", 0) != 0) continue;
    const std::string item = line.substr(2);
    const auto colon = item.find(": ");
    // Without a ": " the head is the whole item.
    const std::string head = item.substr(0, colon);
    switch (kind) {
      // Valid strings end at the first space, which drops any remark after them.
      case Kind::kValidB: lists.valid_bech32.push_back(item.substr(0, item.find(' '))); break;
      case Kind::kValidM: lists.valid_bech32m.push_back(item.substr(0, item.find(' '))); break;
      // The head is used here because an entry such as "0x20 + 1nwldj5" has spaces of its own;
      // cutting at the first one would lose the rest.
      case Kind::kInvalidB: lists.invalid_bech32.push_back(unescape_listed(head)); break;
      case Kind::kInvalidM: lists.invalid_bech32m.push_back(unescape_listed(head)); break;
      // The address stands before the colon, its script in hex after it.
      case Kind::kValidSegwit: lists.valid_segwit.emplace_back(head, item.substr(colon + 2)); break;
      case Kind::kInvalidSegwit: lists.invalid_segwit.push_back(head); break;
      case Kind::kNone: break;
    }
  }
  return lists;
}

class Bech32Published : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { lists_ = new PublishedLists(read_published_lists()); }
  static void TearDownTestSuite() { delete lists_; }
  // Owned by the suite: set before its first test, deleted after its last, and not changed by the
  // tests in between.
  static PublishedLists* lists_;
};
PublishedLists* Bech32Published::lists_ = nullptr;

TEST_F(Bech32Published, ValidStringsDecodeInTheirVariantAndEncodeBack) {
  const std::vector<std::pair<const std::vector<std::string>*, Bech32Variant>> groups = {
      {&lists_->valid_bech32, Bech32Variant::kBech32}, {&lists_->valid_bech32m, Bech32Variant::kBech32m}};
  for (const auto& [texts, variant] : groups) {
    ASSERT_GE(texts->size(), 6u);
    for (const std::string& text : *texts) {
      SCOPED_TRACE(text);
      const auto decoded = bech32_decode(text);
      ASSERT_TRUE(decoded);
      EXPECT_EQ(decoded->variant, variant);
      // The encoder writes lower case, so a listed string in upper case comes back lowered.
      EXPECT_EQ(bech32_encode(decoded->hrp, decoded->values, variant), lower(text));
    }
  }
}

TEST_F(Bech32Published, InvalidStringsAreRefused) {
  ASSERT_GE(lists_->invalid_bech32.size(), 10u);
  ASSERT_GE(lists_->invalid_bech32m.size(), 10u);
  for (const auto* texts : {&lists_->invalid_bech32, &lists_->invalid_bech32m}) {
    for (const std::string& text : *texts) {
      // The decoder is given no expected variant, so a listed string must fail as Bech32 and as
      // Bech32m alike.
      EXPECT_FALSE(bech32_decode(text)) << text;
    }
  }
}

TEST_F(Bech32Published, SegwitAddressesAndTheirScripts) {
  ASSERT_GE(lists_->valid_segwit.size(), 8u);
  for (const auto& [address, script_hex] : lists_->valid_segwit) {
    SCOPED_TRACE(address);
    // The last "1" is the separator, because the data characters do not include "1". The prefix is
    // lowered since an address may be written in upper case.
    const std::string hrp = lower(address.substr(0, address.rfind('1')));
    const auto program = segwit_address_decode(hrp, address);
    ASSERT_TRUE(program);
    Bytes script;
    // Rebuilds the output script: the version opcode, the program length, the program. Version 0
    // is opcode 0x00 and version 1 is 0x51; a 20-byte program has the length byte 0x14.
    script.push_back(static_cast<std::uint8_t>(program->version == 0 ? 0 : 0x50 + program->version));
    script.push_back(static_cast<std::uint8_t>(program->program.size()));
    script.insert(script.end(), program->program.begin(), program->program.end());
    EXPECT_EQ(hex_encode(script), script_hex);
    EXPECT_EQ(segwit_address_encode(hrp, program->version, program->program), lower(address));
  }
}

TEST_F(Bech32Published, InvalidSegwitAddressesAreRefused) {
  ASSERT_GE(lists_->invalid_segwit.size(), 10u);
  for (const std::string& address : lists_->invalid_segwit) {
    // Both prefixes are tried, so that an address of one network is not refused merely for
    // carrying the other's prefix.
    EXPECT_FALSE(segwit_address_decode("bc", address)) << address;
    EXPECT_FALSE(segwit_address_decode("tb", address)) << address;
  }
}

TEST(Bech32, EncoderRefusesWhatNoDecoderWouldAccept) {
  const std::vector<std::uint8_t> values = {0, 1, 2};
  // The first three prefixes are empty, upper case and one with a space; the fourth call passes
  // 32, just above the five-bit maximum of 31.
  EXPECT_FALSE(bech32_encode("", values, Bech32Variant::kBech32));
  EXPECT_FALSE(bech32_encode("TB", values, Bech32Variant::kBech32));
  EXPECT_FALSE(bech32_encode("t b", values, Bech32Variant::kBech32));
  EXPECT_FALSE(bech32_encode("tb", std::vector<std::uint8_t>{32}, Bech32Variant::kBech32));
  // The whole string may have 90 characters, counting the separator and six checksum characters:
  // 84 + 1 + 6 is 91, and so is 2 + 1 + 82 + 6, while 81 values give exactly 90.
  EXPECT_FALSE(bech32_encode(std::string(84, 'a'), {}, Bech32Variant::kBech32));
  EXPECT_FALSE(bech32_encode("tb", std::vector<std::uint8_t>(82, 0), Bech32Variant::kBech32));
  EXPECT_TRUE(bech32_encode("tb", std::vector<std::uint8_t>(81, 0), Bech32Variant::kBech32));

  const Bytes program20(20, 0xab);
  // Version 0 takes programs of 20 or 32 bytes, versions stop at 16, and a program has 2 to 40
  // bytes; each call steps just outside one of these limits.
  EXPECT_FALSE(segwit_address_encode("tb", 0, Bytes(21, 0)));
  EXPECT_FALSE(segwit_address_encode("tb", 17, program20));
  EXPECT_FALSE(segwit_address_encode("tb", 1, Bytes(1, 0)));
  EXPECT_FALSE(segwit_address_encode("tb", 1, Bytes(41, 0)));
  const auto address = segwit_address_encode("tb", 0, program20);
  ASSERT_TRUE(address);
  // Two prefix characters, the separator, one for the version, 32 for the 160 program bits and six
  // for the checksum make 42.
  EXPECT_EQ(address->size(), 42u);
  // Decoding needs the network's own human-readable part.
  EXPECT_FALSE(segwit_address_decode("bc", *address));
  const auto back = segwit_address_decode("tb", *address);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->program, program20);
}

}  // namespace
}  // namespace orbanite::bitcoin
