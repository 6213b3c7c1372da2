/*
 * Encodes and decodes bech32 and bech32m strings and, on top of them, segwit addresses. To encode,
 * a program's bytes are regrouped into 5-bit values, the version is put in front, and a checksum
 * over prefix and values is added; decoding runs the same steps backwards. The checksum constant
 * tells the two variants apart, and the witness version decides which one is required. Bad input
 * gives an empty optional.
 */
#include "wallet/bitcoin/bech32.h"

#include <array>

namespace orbanite::bitcoin {
namespace {

// The position of a character is its 5-bit value: q is 0, p is 1 and l is 31.
constexpr std::string_view kCharset = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";
constexpr std::uint32_t kBech32Constant = 1;
constexpr std::uint32_t kBech32mConstant = 0x2bc830a3;
constexpr std::size_t kMaxLength = 90;
constexpr std::size_t kChecksumLength = 6;

// Inverts the alphabet; -1 marks characters outside it. Only lower case is listed, so callers must
// lower letters first.
constexpr std::array<std::int8_t, 128> make_charset_rev() {
  std::array<std::int8_t, 128> rev{};
  for (auto& v : rev) v = -1;
  for (std::size_t i = 0; i < kCharset.size(); ++i) rev[static_cast<unsigned char>(kCharset[i])] = static_cast<std::int8_t>(i);
  return rev;
}
constexpr std::array<std::int8_t, 128> kCharsetRev = make_charset_rev();

std::uint32_t polymod(const std::vector<std::uint8_t>& values) {
  constexpr std::array<std::uint32_t, 5> kGenerator = {0x3b6a57b2, 0x26508e6d, 0x1ea119fa, 0x3d4233dd, 0x2a1462b3};
  std::uint32_t chk = 1;
  for (std::uint8_t v : values) {
    // The five bits about to be shifted out of the 30-bit state choose which generators are mixed
    // in.
    const std::uint32_t top = chk >> 25;
    chk = ((chk & 0x1ffffff) << 5) ^ v;
    for (int i = 0; i < 5; ++i) {
      if ((top >> i) & 1) chk ^= kGenerator[i];
    }
  }
  return chk;
}

// High three bits of each character, a zero, then the low five bits: "tb" becomes 3 3 0 20 2.
std::vector<std::uint8_t> expand_hrp(std::string_view hrp) {
  std::vector<std::uint8_t> out;
  out.reserve(hrp.size() * 2 + 1);
  for (char c : hrp) out.push_back(static_cast<std::uint8_t>(static_cast<unsigned char>(c) >> 5));
  out.push_back(0);
  for (char c : hrp) out.push_back(static_cast<std::uint8_t>(static_cast<unsigned char>(c) & 31));
  return out;
}

std::uint32_t variant_constant(Bech32Variant variant) {
  return variant == Bech32Variant::kBech32 ? kBech32Constant : kBech32mConstant;
}

// Bytes above 126 fail whether char is signed or not, which also keeps lookups inside the
// 128-entry table.
bool valid_hrp_char(char c) { return c >= 33 && c <= 126; }

}  // namespace

std::optional<std::string> bech32_encode(std::string_view hrp, std::span<const std::uint8_t> values,
                                         Bech32Variant variant) {
  // 83 is what remains of 90 after the separator and six checksum characters.
  if (hrp.empty() || hrp.size() > 83) return std::nullopt;
  if (hrp.size() + 1 + values.size() + kChecksumLength > kMaxLength) return std::nullopt;
  for (char c : hrp) {
    if (!valid_hrp_char(c) || (c >= 'A' && c <= 'Z')) return std::nullopt;
  }
  for (std::uint8_t v : values) {
    if (v >= 32) return std::nullopt;
  }
  std::vector<std::uint8_t> checked = expand_hrp(hrp);
  checked.insert(checked.end(), values.begin(), values.end());
  // Six zeros hold the place of the checksum while it is computed.
  checked.insert(checked.end(), kChecksumLength, 0);
  const std::uint32_t mod = polymod(checked) ^ variant_constant(variant);

  std::string out(hrp);
  out.push_back('1');
  for (std::uint8_t v : values) out.push_back(kCharset[v]);
  // Takes five bits at a time from the top, with shifts of 25, 20 and so on down to 0.
  for (std::size_t i = 0; i < kChecksumLength; ++i) out.push_back(kCharset[(mod >> (5 * (5 - i))) & 31]);
  return out;
}

std::optional<Bech32String> bech32_decode(std::string_view text) {
  if (text.size() > kMaxLength) return std::nullopt;
  bool has_lower = false;
  bool has_upper = false;
  for (char c : text) {
    if (!valid_hrp_char(c)) return std::nullopt;
    if (c >= 'a' && c <= 'z') has_lower = true;
    if (c >= 'A' && c <= 'Z') has_upper = true;
  }
  if (has_lower && has_upper) return std::nullopt;

  // The last 1 is the separator: the prefix may contain others, but the alphabet has none.
  const std::size_t separator = text.rfind('1');
  // Requiring six characters after the separator keeps the later removal of the checksum from
  // underflowing.
  if (separator == std::string_view::npos || separator == 0 || separator + 1 + kChecksumLength > text.size()) {
    return std::nullopt;
  }
  Bech32String decoded;
  decoded.hrp.reserve(separator);
  for (std::size_t i = 0; i < separator; ++i) {
    const char c = text[i];
    decoded.hrp.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  std::vector<std::uint8_t> data;
  data.reserve(text.size() - separator - 1);
  for (std::size_t i = separator + 1; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const std::int8_t v = kCharsetRev[static_cast<unsigned char>(c)];
    if (v < 0) return std::nullopt;
    data.push_back(static_cast<std::uint8_t>(v));
  }
  std::vector<std::uint8_t> checked = expand_hrp(decoded.hrp);
  checked.insert(checked.end(), data.begin(), data.end());
  const std::uint32_t mod = polymod(checked);
  if (mod == kBech32Constant) {
    decoded.variant = Bech32Variant::kBech32;
  } else if (mod == kBech32mConstant) {
    decoded.variant = Bech32Variant::kBech32m;
  } else {
    return std::nullopt;
  }
  data.resize(data.size() - kChecksumLength);
  decoded.values = std::move(data);
  return decoded;
}

std::optional<std::vector<std::uint8_t>> convert_bits(std::span<const std::uint8_t> in, int from_bits, int to_bits,
                                                      bool pad) {
  std::uint32_t accumulator = 0;
  int bits = 0;
  const std::uint32_t max_value = (1u << to_bits) - 1;
  std::vector<std::uint8_t> out;
  out.reserve((in.size() * from_bits + to_bits - 1) / to_bits);
  for (std::uint8_t value : in) {
    if ((value >> from_bits) != 0) return std::nullopt;
    // At most 12 bits are pending in the conversions used here (7 + 5 or 4 + 8), so the mask drops
    // only bits already written.
    accumulator = ((accumulator << from_bits) | value) & 0xffffff;
    bits += from_bits;
    while (bits >= to_bits) {
      bits -= to_bits;
      out.push_back(static_cast<std::uint8_t>((accumulator >> bits) & max_value));
    }
  }
  if (pad) {
    // 32 bytes are 256 bits: 51 full groups and one bit over, which becomes a 52nd value with four
    // zero bits.
    if (bits > 0) out.push_back(static_cast<std::uint8_t>((accumulator << (to_bits - bits)) & max_value));
  } else if (bits >= from_bits || ((accumulator << (to_bits - bits)) & max_value) != 0) {
    return std::nullopt;
  }
  return out;
}

namespace {

bool valid_program(int version, std::size_t size) {
  if (version < 0 || version > 16) return false;
  if (size < 2 || size > 40) return false;
  return version != 0 || size == 20 || size == 32;
}

}  // namespace

std::optional<std::string> segwit_address_encode(std::string_view hrp, int version, ByteView program) {
  if (!valid_program(version, program.size())) return std::nullopt;
  auto values = convert_bits(program, 8, 5, true);
  if (!values) return std::nullopt;
  // The version is one 5-bit value of its own and takes no part in the regrouping.
  values->insert(values->begin(), static_cast<std::uint8_t>(version));
  const Bech32Variant variant = version == 0 ? Bech32Variant::kBech32 : Bech32Variant::kBech32m;
  return bech32_encode(hrp, *values, variant);
}

std::optional<WitnessProgram> segwit_address_decode(std::string_view hrp, std::string_view address) {
  auto decoded = bech32_decode(address);
  // The decoded prefix is in lower case, so hrp must be too.
  if (!decoded || decoded->hrp != hrp || decoded->values.empty()) return std::nullopt;
  // Can be up to 31 here; valid_program refuses those above 16 below.
  const int version = decoded->values[0];
  const Bech32Variant expected = version == 0 ? Bech32Variant::kBech32 : Bech32Variant::kBech32m;
  if (decoded->variant != expected) return std::nullopt;
  auto program = convert_bits(std::span(decoded->values).subspan(1), 5, 8, false);
  if (!program || !valid_program(version, program->size())) return std::nullopt;
  return WitnessProgram{version, Bytes(program->begin(), program->end())};
}

}  // namespace orbanite::bitcoin
