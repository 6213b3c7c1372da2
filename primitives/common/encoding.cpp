/*
 * Turns bytes into hex or base64url text and back. Two 256-entry tables, built at compile time,
 * give the value of each input byte or -1, so decoding needs no search. The two hex decoders share
 * one template and differ in the buffer they pass, which they must first size to half the text.
 * The base64url decoder collects bits in an accumulator and gives out a byte whenever eight are
 * ready.
 */
#include "primitives/common/encoding.h"

#include <array>
#include <cstdint>

#include "primitives/common/text.h"

namespace orbanite {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
constexpr char kBase64UrlAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// -1 for every byte that is not a hex digit.
constexpr std::array<std::int8_t, 256> make_hex_table() {
  std::array<std::int8_t, 256> table{};
  for (auto& v : table) v = -1;
  for (int c = '0'; c <= '9'; ++c) table[c] = static_cast<std::int8_t>(c - '0');
  for (int c = 'a'; c <= 'f'; ++c) table[c] = static_cast<std::int8_t>(c - 'a' + 10);
  for (int c = 'A'; c <= 'F'; ++c) table[c] = static_cast<std::int8_t>(c - 'A' + 10);
  return table;
}
constexpr auto kHexValues = make_hex_table();

// The inverse of kBase64UrlAlphabet: 'A' gives 0 and '_' gives 63.
constexpr std::array<int, 256> make_base64url_table() {
  std::array<int, 256> table{};
  for (auto& v : table) v = -1;
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kBase64UrlAlphabet[i])] = i;
  return table;
}
constexpr auto kBase64UrlValues = make_base64url_table();

// Without a branch on the digits: the chain scan decodes megabytes of random
// hex, on which a branch per digit mispredicts half the time. A bad digit is
// noticed at the end; the caller then drops the partly written output.
template <typename Out>
bool hex_decode_into(std::string_view text, Out& out) {
  // The loop would pass over a last lone digit, so an odd length is refused first. `out` must
  // already hold text.size() / 2 bytes.
  if (text.size() % 2 != 0) return false;
  const auto* digits = reinterpret_cast<const unsigned char*>(text.data());
  int bad = 0;
  for (std::size_t i = 0; i < text.size() / 2; ++i) {
    const int high = kHexValues[digits[2 * i]];
    const int low = kHexValues[digits[2 * i + 1]];
    // The sign bit of a -1 survives every later OR, and the values 0 to 15 never set it, so one
    // bad digit leaves `bad` negative to the end.
    bad |= high | low;
    out[i] = static_cast<std::uint8_t>(static_cast<unsigned>(high) << 4 | static_cast<unsigned>(low & 0x0f));
  }
  return bad >= 0;
}

}  // namespace

void hex_encode_into(ByteView bytes, std::string& out) {
  out.assign(bytes.size() * 2, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out[2 * i] = kHexDigits[bytes[i] >> 4];
    out[2 * i + 1] = kHexDigits[bytes[i] & 0x0f];
  }
}

std::string hex_encode(ByteView bytes) {
  std::string text;
  hex_encode_into(bytes, text);
  return text;
}

std::optional<Bytes> hex_decode(std::string_view text) {
  Bytes out(text.size() / 2);
  if (!hex_decode_into(text, out)) return std::nullopt;
  return out;
}

std::optional<SecretBytes> hex_decode_secret(std::string_view text) {
  SecretBytes out(text.size() / 2);
  // The partly written secret is wiped by its destructor on this return.
  if (!hex_decode_into(text, out)) return std::nullopt;
  return out;
}

bool is_hex(std::string_view text) {
  if (text.size() % 2 != 0) return false;
  for (char c : text)
    if (hex_digit_value(c) < 0) return false;
  return true;
}

std::string base64url_encode(ByteView bytes) {
  std::string text;
  // Four characters for three bytes, rounded up: one byte gives 6 / 3 = 2, two give 10 / 3 = 3.
  text.reserve((bytes.size() * 4 + 2) / 3);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t group = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
    text += kBase64UrlAlphabet[group >> 18];
    text += kBase64UrlAlphabet[(group >> 12) & 63];
    text += kBase64UrlAlphabet[(group >> 6) & 63];
    text += kBase64UrlAlphabet[group & 63];
  }
  const std::size_t rest = bytes.size() - i;
  // One leftover byte needs two characters: six bits, then its last two bits followed by four
  // zeros.
  if (rest == 1) {
    const std::uint32_t group = bytes[i] << 16;
    text += kBase64UrlAlphabet[group >> 18];
    text += kBase64UrlAlphabet[(group >> 12) & 63];
  } else if (rest == 2) {
    const std::uint32_t group = bytes[i] << 16 | bytes[i + 1] << 8;
    text += kBase64UrlAlphabet[group >> 18];
    text += kBase64UrlAlphabet[(group >> 12) & 63];
    text += kBase64UrlAlphabet[(group >> 6) & 63];
  }
  return text;
}

std::optional<Bytes> base64url_decode(std::string_view text) {
  // A lone last character carries six bits, too few for a byte.
  if (text.size() % 4 == 1) return std::nullopt;
  Bytes out;
  out.reserve(text.size() * 3 / 4);
  std::uint32_t accumulator = 0;
  int bits = 0;
  for (char c : text) {
    const int value = kBase64UrlValues[static_cast<unsigned char>(c)];
    if (value < 0) return std::nullopt;
    accumulator = (accumulator << 6) | static_cast<std::uint32_t>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>(accumulator >> bits));
      // Keeps only the bits not yet given out (none, 2 or 4), so that what is left after the loop
      // is the unused tail. "QQ" gives 0x41 with a zero tail; "QR" leaves a 1 and is refused.
      accumulator &= (1u << bits) - 1;
    }
  }
  if (accumulator != 0) return std::nullopt;  // non-canonical trailing bits
  return out;
}

}  // namespace orbanite
