/*
 * Turns bytes into lower-case hex or unpadded base64url text and back. Hex decoding goes through
 * hex_decode_bytes, which refuses odd lengths and hands the digits to one of three loops;
 * hex_decode and hex_decode_secret use the fastest the processor has, hex_decode_with the one its
 * caller names. The loops write output even for bad digits and report only at the end, so the
 * buffer, sized beforehand to half the text, must be dropped on false. Base64url uses one alphabet
 * and a reverse table built from it at compile time.
 */
#include "primitives/common/encoding.h"

#include <array>
#include <cstdint>

#include "primitives/common/text.h"
#include "primitives/precondition.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Decides only whether the vector loops are compiled. Each carries its own target attribute, so
// the rest of the program needs no special flags, and the choice to run one is made at run time.
#define ORBANITE_HEX_SIMD 1
#include <immintrin.h>
#else
#define ORBANITE_HEX_SIMD 0
#endif

namespace orbanite {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
// A character's position is its six-bit value. The decoding table is derived from this same
// string, so the two directions cannot disagree.
constexpr char kBase64UrlAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// -1 for every byte that is not a hex digit.
constexpr std::array<std::int8_t, 256> make_hex_table() {
  std::array<std::int8_t, 256> table{};
  // Zero is a valid digit value, so the zero-filled table must be overwritten first.
  for (auto& v : table) v = -1;
  for (int c = '0'; c <= '9'; ++c) table[c] = static_cast<std::int8_t>(c - '0');
  for (int c = 'a'; c <= 'f'; ++c) table[c] = static_cast<std::int8_t>(c - 'a' + 10);
  for (int c = 'A'; c <= 'F'; ++c) table[c] = static_cast<std::int8_t>(c - 'A' + 10);
  return table;
}
constexpr auto kHexValues = make_hex_table();

constexpr std::array<int, 256> make_base64url_table() {
  std::array<int, 256> table{};
  // '=' keeps its -1 as well, which is why padded text is refused.
  for (auto& v : table) v = -1;
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kBase64UrlAlphabet[i])] = i;
  return table;
}
constexpr auto kBase64UrlValues = make_base64url_table();

// Without a branch on the digits: the chain scan decodes megabytes of random
// hex, on which a branch per digit mispredicts half the time. A bad digit is
// noticed at the end; the caller then drops the partly written output.
bool hex_decode_portable(const unsigned char* digits, std::size_t bytes, std::uint8_t* out) {
  int bad = 0;
  for (std::size_t i = 0; i < bytes; ++i) {
    const int high = kHexValues[digits[2 * i]];
    const int low = kHexValues[digits[2 * i + 1]];
    // -1 has its sign bit set and the values 0 to 15 do not, so one bad digit leaves `bad`
    // negative for good.
    bad |= high | low;
    // The casts keep the shift defined when `high` is -1; the byte written is then meaningless.
    out[i] = static_cast<std::uint8_t>(static_cast<unsigned>(high) << 4 | static_cast<unsigned>(low & 0x0f));
  }
  return bad >= 0;
}

#if ORBANITE_HEX_SIMD
// Sixteen digits (or 32) at a time: each digit's value from its range,
// '0'-'9' or 'a'-'f' once lowered (signed compares leave bytes from 0x80 out
// of both), then each pair joined as high * 16 + low by one multiply-add.
__attribute__((target("ssse3"))) bool hex_decode_ssse3(const unsigned char* digits, std::size_t bytes,
                                                       std::uint8_t* out) {
  // The compare is strictly greater-than, so each bound lies one outside its range.
  const __m128i below_zero = _mm_set1_epi8('0' - 1);
  const __m128i above_nine = _mm_set1_epi8('9' + 1);
  const __m128i below_a = _mm_set1_epi8('a' - 1);
  const __m128i above_f = _mm_set1_epi8('f' + 1);
  // Setting this bit turns 'A'-'F' into 'a'-'f'. The digit test uses the raw chunk, since the bit
  // would also turn the control bytes 0x10-0x19 into '0'-'9'.
  const __m128i lower = _mm_set1_epi8(0x20);
  const __m128i weights = _mm_set1_epi16(0x0110);  // high digit times 16, low digit times 1
  __m128i valid = _mm_set1_epi8(-1);
  std::size_t i = 0;
  for (; i + 8 <= bytes; i += 8) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(digits + 2 * i));
    const __m128i lowered = _mm_or_si128(chunk, lower);
    const __m128i is_digit = _mm_and_si128(_mm_cmpgt_epi8(chunk, below_zero), _mm_cmpgt_epi8(above_nine, chunk));
    const __m128i is_letter = _mm_and_si128(_mm_cmpgt_epi8(lowered, below_a), _mm_cmpgt_epi8(above_f, lowered));
    valid = _mm_and_si128(valid, _mm_or_si128(is_digit, is_letter));
    // A byte in neither range gets a value too; only `valid` tells it apart.
    const __m128i values = _mm_or_si128(_mm_and_si128(is_digit, _mm_sub_epi8(chunk, _mm_set1_epi8('0'))),
                                        _mm_andnot_si128(is_digit, _mm_sub_epi8(lowered, _mm_set1_epi8('a' - 10))));
    // The weight 0x10 sits in the lower byte, under the first digit of each pair: "3f" gives 3 *
    // 16 + 15 = 63.
    const __m128i joined = _mm_maddubs_epi16(values, weights);
    // With valid digits each sum is at most 255, so the packing never saturates. Only the low
    // eight bytes are stored, which leaves the bytes past this group untouched.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(joined, joined));
  }
  // At most seven bytes remain, too few for a full load within the text.
  const bool tail = hex_decode_portable(digits + 2 * i, bytes - i, out + i);
  // The mask takes the top bit of each of the sixteen lanes, so a single bad digit clears a bit.
  return _mm_movemask_epi8(valid) == 0xFFFF && tail;
}

// The steps of hex_decode_ssse3 at twice the width: 32 digits in, 16 bytes out, at most 15 left
// for the portable loop.
__attribute__((target("avx2"))) bool hex_decode_avx2(const unsigned char* digits, std::size_t bytes,
                                                     std::uint8_t* out) {
  const __m256i below_zero = _mm256_set1_epi8('0' - 1);
  const __m256i above_nine = _mm256_set1_epi8('9' + 1);
  const __m256i below_a = _mm256_set1_epi8('a' - 1);
  const __m256i above_f = _mm256_set1_epi8('f' + 1);
  const __m256i lower = _mm256_set1_epi8(0x20);
  const __m256i weights = _mm256_set1_epi16(0x0110);
  __m256i valid = _mm256_set1_epi8(-1);
  std::size_t i = 0;
  for (; i + 16 <= bytes; i += 16) {
    const __m256i chunk = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(digits + 2 * i));
    const __m256i lowered = _mm256_or_si256(chunk, lower);
    const __m256i is_digit =
        _mm256_and_si256(_mm256_cmpgt_epi8(chunk, below_zero), _mm256_cmpgt_epi8(above_nine, chunk));
    const __m256i is_letter =
        _mm256_and_si256(_mm256_cmpgt_epi8(lowered, below_a), _mm256_cmpgt_epi8(above_f, lowered));
    valid = _mm256_and_si256(valid, _mm256_or_si256(is_digit, is_letter));
    const __m256i values =
        _mm256_blendv_epi8(_mm256_sub_epi8(lowered, _mm256_set1_epi8('a' - 10)),
                           _mm256_sub_epi8(chunk, _mm256_set1_epi8('0')), is_digit);
    const __m256i joined = _mm256_maddubs_epi16(values, weights);
    // Packing works per 128-bit half: the two halves' eight bytes are
    // gathered into the low half.
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(joined, joined), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm256_castsi256_si128(packed));
  }
  const bool tail = hex_decode_portable(digits + 2 * i, bytes - i, out + i);
  // All 32 lane bits set read as -1 in a signed int.
  return _mm256_movemask_epi8(valid) == -1 && tail;
}
#endif

// `out` needs room for text.size() / 2 bytes. The path is not checked here: it must be one the
// processor supports. Empty text succeeds and writes nothing.
bool hex_decode_bytes(std::string_view text, std::uint8_t* out, hex_detail::HexPath path) {
  if (text.size() % 2 != 0) return false;
  const auto* digits = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t bytes = text.size() / 2;
  switch (path) {
#if ORBANITE_HEX_SIMD
    case hex_detail::HexPath::kAvx2:
      return hex_decode_avx2(digits, bytes, out);
    case hex_detail::HexPath::kSsse3:
      return hex_decode_ssse3(digits, bytes, out);
#endif
    // Also takes the vector paths when their cases are compiled out.
    default:
      return hex_decode_portable(digits, bytes, out);
  }
}

hex_detail::HexPath fastest_hex_path() {
  // The processor is asked once, on the first call; initialisation of a local static is
  // thread-safe.
  static const hex_detail::HexPath path = hex_detail::hex_path_available(hex_detail::HexPath::kAvx2)
                                              ? hex_detail::HexPath::kAvx2
                                          : hex_detail::hex_path_available(hex_detail::HexPath::kSsse3)
                                              ? hex_detail::HexPath::kSsse3
                                              : hex_detail::HexPath::kPortable;
  return path;
}

// Serves Bytes and SecretBytes alike, so a secret is decoded straight into its wiping buffer
// without a plain copy. The caller must have sized `out`.
template <typename Out>
bool hex_decode_into(std::string_view text, Out& out) {
  return hex_decode_bytes(text, out.data(), fastest_hex_path());
}

}  // namespace

namespace hex_detail {

bool hex_path_available(HexPath path) {
  switch (path) {
#if ORBANITE_HEX_SIMD
    case HexPath::kAvx2:
      return __builtin_cpu_supports("avx2");
    case HexPath::kSsse3:
      return __builtin_cpu_supports("ssse3");
#endif
    case HexPath::kPortable:
      return true;
    // Without the vector code, kAvx2 and kSsse3 end here and fastest_hex_path settles on the
    // portable loop.
    default:
      return false;
  }
}

std::optional<Bytes> hex_decode_with(std::string_view text, HexPath path) {
  // Comes before any decoding, since an instruction the processor lacks would end the process.
  require(hex_path_available(path), "hex decoding path not available on this processor");
  Bytes out(text.size() / 2);
  if (!hex_decode_bytes(text, out.data(), path)) return std::nullopt;
  return out;
}

}  // namespace hex_detail

void hex_encode_into(ByteView bytes, std::string& out) {
  // Reuses the string's storage when it is large enough. `bytes` must not view `out` itself, which
  // is overwritten before the first byte is read.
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
  // The partly written secret is wiped as `out` goes out of scope.
  if (!hex_decode_into(text, out)) return std::nullopt;
  return out;
}

// Accepts empty text, as hex_decode does, but needs no output buffer.
bool is_hex(std::string_view text) {
  if (text.size() % 2 != 0) return false;
  for (char c : text)
    if (hex_digit_value(c) < 0) return false;
  return true;
}

std::string base64url_encode(ByteView bytes) {
  std::string text;
  // The exact unpadded length, 4/3 rounded up: 4 bytes give (16 + 2) / 3 = 6 characters.
  text.reserve((bytes.size() * 4 + 2) / 3);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // 24 bits with the first byte on top, cut into four groups of six.
    const std::uint32_t group = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
    text += kBase64UrlAlphabet[group >> 18];
    text += kBase64UrlAlphabet[(group >> 12) & 63];
    text += kBase64UrlAlphabet[(group >> 6) & 63];
    text += kBase64UrlAlphabet[group & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest == 1) {
    // Eight bits fill two characters, the last four bits being zero: 0xff gives 63 and 48, "_w".
    const std::uint32_t group = bytes[i] << 16;
    text += kBase64UrlAlphabet[group >> 18];
    text += kBase64UrlAlphabet[(group >> 12) & 63];
  } else if (rest == 2) {
    // Sixteen bits fill three characters, with two zero bits at the end.
    const std::uint32_t group = bytes[i] << 16 | bytes[i + 1] << 8;
    text += kBase64UrlAlphabet[group >> 18];
    text += kBase64UrlAlphabet[(group >> 12) & 63];
    text += kBase64UrlAlphabet[(group >> 6) & 63];
  }
  return text;
}

std::optional<Bytes> base64url_decode(std::string_view text) {
  // One character over a group of four carries six bits, less than a byte; two or three over stand
  // for one or two bytes.
  if (text.size() % 4 == 1) return std::nullopt;
  Bytes out;
  out.reserve(text.size() * 3 / 4);
  std::uint32_t accumulator = 0;
  int bits = 0;
  for (char c : text) {
    const int value = kBase64UrlValues[static_cast<unsigned char>(c)];
    if (value < 0) return std::nullopt;
    accumulator = (accumulator << 6) | static_cast<std::uint32_t>(value);
    // At most six bits wait from earlier characters, so the accumulator never holds more than
    // twelve.
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>(accumulator >> bits));
      // Drops the bits just written, so that after the last character only the unused ones remain
      // for the final test.
      accumulator &= (1u << bits) - 1;
    }
  }
  // "_w" leaves four zero bits and decodes to 0xff; "_x" leaves 0001 and is refused, so no two
  // texts give the same bytes.
  if (accumulator != 0) return std::nullopt;  // non-canonical trailing bits
  return out;
}

}  // namespace orbanite
