#include "operations/btc_payment/base58.h"

#include <algorithm>
#include <array>
#include <string>

#include "primitives/common/hash.h"

namespace orbanite::bitcoin {
namespace {

constexpr std::string_view kAlphabet = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
// Longer texts are no address; the bound keeps the quadratic decode small.
constexpr std::size_t kMaxTextLength = 100;

// Built at compile time from the alphabet, with -1 for characters outside it. It has 128 entries,
// so a lookup must first rule out codes of 128 and above.
constexpr std::array<std::int8_t, 128> make_reverse() {
  std::array<std::int8_t, 128> reverse{};
  for (auto& v : reverse) v = -1;
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) reverse[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return reverse;
}
constexpr std::array<std::int8_t, 128> kReverse = make_reverse();

std::array<std::uint8_t, 4> checksum(ByteView payload) {
  const Sha256Digest once = sha256(payload);
  const Sha256Digest twice = sha256(once);
  return {twice[0], twice[1], twice[2], twice[3]};
}

}  // namespace

std::optional<Bytes> base58check_decode(std::string_view text) {
  if (text.empty() || text.size() > kMaxTextLength) return std::nullopt;
  std::size_t leading_zeros = 0;
  while (leading_zeros < text.size() && text[leading_zeros] == '1') ++leading_zeros;
  // Big-endian base-256 digits of the number, built digit by digit.
  Bytes number;
  for (char c : text.substr(leading_zeros)) {
    const auto code = static_cast<unsigned char>(c);
    if (code >= 128 || kReverse[code] < 0) return std::nullopt;
    unsigned carry = static_cast<unsigned>(kReverse[code]);
    // Multiplies the number by 58 and adds the new digit, lowest byte first. For "zz" the first
    // digit leaves 57; the second gives 57 * 58 + 57 = 3363, which stores 0x23 and carries 13.
    for (auto it = number.rbegin(); it != number.rend(); ++it) {
      carry += 58u * *it;
      *it = static_cast<std::uint8_t>(carry & 0xff);
      carry >>= 8;
    }
    // What is left of the carry becomes new leading bytes, 0x0d in that example. The first nonzero
    // digit also enters the empty number here.
    while (carry != 0) {
      number.insert(number.begin(), static_cast<std::uint8_t>(carry & 0xff));
      carry >>= 8;
    }
  }
  Bytes decoded(leading_zeros, 0);
  decoded.insert(decoded.end(), number.begin(), number.end());
  // Four checksum bytes and at least one before them, so a successful result is never empty and
  // its version byte can be read.
  if (decoded.size() < 5) return std::nullopt;
  const std::size_t body = decoded.size() - 4;
  const auto expected = checksum(ByteView(decoded).first(body));
  if (!std::equal(expected.begin(), expected.end(), decoded.begin() + static_cast<std::ptrdiff_t>(body))) {
    return std::nullopt;
  }
  decoded.resize(body);
  return decoded;
}

}  // namespace orbanite::bitcoin
