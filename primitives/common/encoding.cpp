#include "primitives/common/encoding.h"

#include <array>

#include "primitives/common/text.h"

namespace orbanite {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
constexpr char kBase64UrlAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

constexpr std::array<int, 256> make_base64url_table() {
  std::array<int, 256> table{};
  for (auto& v : table) v = -1;
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kBase64UrlAlphabet[i])] = i;
  return table;
}
constexpr auto kBase64UrlValues = make_base64url_table();

template <typename Out>
bool hex_decode_into(std::string_view text, Out& out) {
  if (text.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = hex_digit_value(text[i]);
    const int low = hex_digit_value(text[i + 1]);
    if (high < 0 || low < 0) return false;
    out[i / 2] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return true;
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
      accumulator &= (1u << bits) - 1;
    }
  }
  if (accumulator != 0) return std::nullopt;  // non-canonical trailing bits
  return out;
}

}  // namespace orbanite
