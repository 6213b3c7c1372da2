/*
 * Checks the byte-to-text codecs and the hash functions against fixed expected values and against
 * each other. Hex decoding is run through each code path the processor offers and compared with
 * the portable path. The hash test then uses the hex encoder to compare digests with their
 * published text.
 */
#include "primitives/common/encoding.h"
#include "primitives/common/hash.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace orbanite {
namespace {

TEST(Hex, RoundTripsAndRefusesMalformedText) {
  const Bytes bytes = {0x00, 0x0f, 0xa5, 0xff};
  EXPECT_EQ(hex_encode(bytes), "000fa5ff");
  EXPECT_EQ(hex_decode("000FA5ff"), bytes);
  // Odd length, a letter outside the range and a space at either end all refuse the whole text;
  // nothing is trimmed or partly decoded.
  for (const char* bad : {"0", "0g", "zz", " 00", "00 "}) EXPECT_FALSE(hex_decode(bad)) << bad;
  EXPECT_EQ(hex_decode(""), Bytes{});
}

// The vector paths read 16 or 32 digits at once and the rest one by one:
// every length around those widths, both letter cases, and a bad byte at
// every place of a long text (characters next to the digit and letter
// ranges, and bytes from 0x80) give what the portable path gives.
TEST(Hex, VectorPathsDecodeAsThePortableOne) {
  using orbanite::hex_detail::HexPath;
  using orbanite::hex_detail::hex_decode_with;
  using orbanite::hex_detail::hex_path_available;
  std::string digits;
  // The 22 symbols hold the ten digits and both letter cases. The i / 5 term shifts the cycle, so
  // the text does not simply repeat every 22 characters.
  for (int i = 0; i < 2 * 1100; ++i) digits.push_back("0123456789abcdefABCDEF"[(i * 7 + i / 5) % 22]);
  for (HexPath path : {HexPath::kPortable, HexPath::kSsse3, HexPath::kAvx2}) {
    if (!hex_path_available(path)) continue;
    for (std::size_t length = 0; length <= 2 * 70; ++length) {
      const std::string text = digits.substr(0, length);
      // Odd lengths are part of the range, so the comparison covers refusals as well as decoded
      // bytes.
      EXPECT_EQ(hex_decode_with(text, path), hex_decode_with(text, HexPath::kPortable)) << length;
    }
    const std::string capsule = digits.substr(0, 2 * 1088);
    ASSERT_TRUE(hex_decode_with(capsule, path));
    // The encoder writes lower case only, so the mixed-case input must be lowered before the two
    // can match.
    EXPECT_EQ(hex_encode(*hex_decode_with(capsule, path)), [&] {
      std::string lowered = capsule;
      for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return lowered;
    }());
    // 0xC1 is 'A' with its top bit set, so a path that ignored that bit would accept it.
    for (const char bad : {'/', ':', '@', 'G', '`', 'g', ' ', '\0', '\x80', '\xC1', '\xFF'}) {
      // A length of 100 leaves 4 digits after the last full group for both widths (96 = 3 * 32 = 6
      // * 16), so the bad byte lands in vector blocks and in the tail.
      for (std::size_t at = 0; at < 100; ++at) {
        std::string text = digits.substr(0, 100);
        text[at] = bad;
        EXPECT_FALSE(hex_decode_with(text, path)) << at << " " << int(bad);
      }
    }
  }
}

TEST(Base64Url, MatchesRfc4648WithoutPadding) {
  struct Case {
    const char* plain;
    const char* encoded;
  };
  for (const Case& c : {Case{"", ""}, Case{"f", "Zg"}, Case{"fo", "Zm8"}, Case{"foo", "Zm9v"},
                        Case{"foob", "Zm9vYg"}, Case{"fooba", "Zm9vYmE"}, Case{"foobar", "Zm9vYmFy"}}) {
    EXPECT_EQ(base64url_encode(as_bytes(c.plain)), c.encoded);
    const auto decoded = base64url_decode(c.encoded);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(std::string(decoded->begin(), decoded->end()), c.plain);
  }
  // The bits split into 62, 63 and 60. The first two are the values where this alphabet has '-'
  // and '_' in place of '+' and '/'.
  EXPECT_EQ(base64url_encode(Bytes{0xfb, 0xff}), "-_8");
  // "Zh" fails although both characters are legal: two characters carry 12 bits for one byte, and
  // the 4 left over must be zero, as they are in "Zg".
  for (const char* bad : {"Zg==", "Z", "Zm9v+", "Zm9v/", "Zh", "Zm 9v"}) EXPECT_FALSE(base64url_decode(bad)) << bad;
}

TEST(Hash, MatchesPublishedDigestsAndPiecewiseInput) {
  EXPECT_EQ(hex_encode(sha256(as_bytes("abc"))), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(hex_encode(sha512(as_bytes("abc"))),
            "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd"
            "454d4423643ce80e2a9ac94fa54ca49f");
  // The parts are hashed as one run of bytes, with no separator or length between them, so ("a",
  // "bc") and ("ab", "c") give the same digest.
  EXPECT_EQ(sha512({as_bytes("a"), as_bytes("bc")}), sha512(as_bytes("abc")));
  Sha512Stream stream;
  stream.update(as_bytes("ab"));
  stream.update(as_bytes("c"));
  EXPECT_EQ(stream.finish(), sha512(as_bytes("abc")));
}

}  // namespace
}  // namespace orbanite
