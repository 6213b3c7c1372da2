/*
 * Reads JSON in one forward pass, either into generic Values or step by step through the token,
 * array and object calls. A caller peeks first, which skips white space and marks where the value
 * starts, then calls the read function for that token. The first fault is kept with its line and
 * column and makes later peeks and container steps fail. Strings and numbers have fast paths over
 * 8 to 32 bytes that fall back to byte-wise scans. Arrays and objects gather their children on
 * shared stacks, then move them into one block of the exact size.
 */
#include "primitives/json/reader.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>

#include "primitives/common/text.h"
#include "primitives/json/writer.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace orbanite::json {

// ---------------------------------------------------------------- wording

std::string describe_number(const Number& number) {
  switch (number.kind) {
    case Kind::Unsigned:
      return "integer `" + std::to_string(number.unsigned_value) + "`";
    case Kind::Signed:
      return "integer `" + std::to_string(number.signed_value) + "`";
    default:
      return "floating point `" + format_double(number.double_value) + "`";
  }
}

std::string describe_text(std::string_view text) {
  Writer quoted;
  quoted.string(text);
  return "string " + std::move(quoted).finish();
}

std::string describe_value(const Value& value) {
  switch (value.kind()) {
    case Kind::Null:
      return "null";
    case Kind::Bool:
      // For a Bool value unsigned_number() carries the flag, nonzero for true.
      return value.unsigned_number() ? "boolean `true`" : "boolean `false`";
    case Kind::Unsigned:
      return "integer `" + std::to_string(value.unsigned_number()) + "`";
    case Kind::Signed:
      return "integer `" + std::to_string(value.signed_number()) + "`";
    case Kind::Double:
      return "floating point `" + format_double(value.double_number()) + "`";
    case Kind::String:
      return describe_text(value.text());
    case Kind::Array:
      return "sequence";
    case Kind::Object:
      return "map";
  }
  return "value";
}

// ---------------------------------------------------------------- basics

namespace {


// Eight ASCII digits in a little-endian word, and their value.
inline bool eight_digits(std::uint64_t chunk) {
  // Tests both halves of each byte at once. The high half must be 3, and adding 6 carries out of a
  // low half above 9. '5' is 0x35: 0x30 joined with the 3 of 0x3B gives 0x33. ':' is 0x3A: adding
  // 6 gives 0x40, so the result is 0x34 and the comparison fails.
  return ((chunk & 0xF0F0F0F0F0F0F0F0ull) | (((chunk + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull) >> 4)) ==
         0x3333333333333333ull;
}
inline std::uint64_t eight_digit_value(std::uint64_t chunk) {
  chunk -= 0x3030303030303030ull;
  // The first digit is in the lowest byte. This step leaves pairs in bytes 0, 2, 4 and 6:
  // "12345678" gives 12, 34, 56 and 78. The bytes between hold mixed values that the masks below
  // drop.
  chunk = (chunk * 10) + (chunk >> 8);
  // The upper 32 bits collect the weighted pairs: 12 * 1000000 + 56 * 100 from the first product,
  // 34 * 10000 + 78 from the second, together 12345678.
  chunk = (((chunk & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
           (((chunk >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
          32;
  return chunk;
}

// Length of the well-formed UTF-8 sequence at `at` (its lead byte is 0x80
// or above), 0 when it is not one: overlong forms, surrogates and code
// points beyond U+10FFFF are refused.
std::size_t utf8_sequence_length(const unsigned char* at, const unsigned char* end) {
  unsigned char lead = at[0];
  std::size_t available = static_cast<std::size_t>(end - at);
  // The bound is tested before the byte is read, so a sequence cut off by the end of the text
  // counts as malformed.
  auto continuation = [&](std::size_t i) { return i < available && (at[i] & 0xC0) == 0x80; };
  // C0 and C1 could only open overlong forms and F5 upwards lies beyond U+10FFFF, so none of the
  // lead ranges holds them.
  if (lead >= 0xC2 && lead <= 0xDF) return continuation(1) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (!continuation(1) || !continuation(2)) return 0;
    if (lead == 0xE0 && at[1] < 0xA0) return 0;   // overlong
    if (lead == 0xED && at[1] >= 0xA0) return 0;  // surrogate
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (!continuation(1) || !continuation(2) || !continuation(3)) return 0;
    if (lead == 0xF0 && at[1] < 0x90) return 0;   // overlong
    if (lead == 0xF4 && at[1] >= 0x90) return 0;  // beyond U+10FFFF
    return 4;
  }
  return 0;
}

void append_utf8(std::string& out, std::uint32_t code_point) {
  // Expects a code point that is no surrogate: the escape reader joins pairs and refuses lone
  // halves before calling. U+20AC gives E2 82 AC.
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

#if defined(__x86_64__)
// Long texts (capsules, memos: tens of kilobytes of hex) are scanned 32 bytes
// at a time where the processor has AVX2; gives the first special byte, or
// the start of the last short stretch for the caller to finish.
__attribute__((target("avx2"))) const char* find_special_avx2(const char* scan, const char* end) {
  const __m256i quote = _mm256_set1_epi8('"');
  const __m256i backslash = _mm256_set1_epi8('\\');
  const __m256i space = _mm256_set1_epi8(0x20);
  while (end - scan >= 32) {
    const __m256i chunk = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(scan));
    // Signed comparison: bytes 0x00-0x1F and 0x80-0xFF are both below 0x20.
    const __m256i special = _mm256_or_si256(
        _mm256_or_si256(_mm256_cmpeq_epi8(chunk, quote), _mm256_cmpeq_epi8(chunk, backslash)),
        _mm256_cmpgt_epi8(space, chunk));
    const auto mask = static_cast<unsigned>(_mm256_movemask_epi8(special));
    // Bit k of the mask stands for byte k, so the lowest set bit is the first special byte.
    if (mask != 0) return scan + __builtin_ctz(mask);
    scan += 32;
  }
  return scan;
}
#endif

// The first byte from `scan` that ends a plain run of text: a quotation
// mark, a backslash, a control byte or a non-ASCII byte; `end` when none.
inline const char* find_special(const char* scan, const char* end) {
#if defined(__x86_64__)
  // The processor is asked at run time, because the AVX2 function must not run where those
  // instructions are missing.
  if (end - scan >= 128 && __builtin_cpu_supports("avx2")) {
    scan = find_special_avx2(scan, end);
    // With 32 bytes or more left, the wide loop can only have stopped at a find. With fewer it may
    // just have run out of full blocks, so the narrower loops look again from there.
    if (end - scan >= 32) return scan;  // stopped at a special byte
  }
#endif
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i space = _mm_set1_epi8(0x20);
  while (end - scan >= 16) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(scan));
    // Signed comparison: bytes 0x00-0x1F and 0x80-0xFF are both below 0x20.
    __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, quote), _mm_cmpeq_epi8(chunk, backslash)),
                                   _mm_cmplt_epi8(chunk, space));
    int mask = _mm_movemask_epi8(special);
    if (mask != 0) return scan + __builtin_ctz(static_cast<unsigned>(mask));
    scan += 16;
  }
#endif
  // Takes the last bytes, too few for a full load, so that no read goes past the end.
  while (scan != end) {
    unsigned char byte = static_cast<unsigned char>(*scan);
    if (byte == '"' || byte == '\\' || byte < 0x20 || byte >= 0x80) return scan;
    ++scan;
  }
  return end;
}

}  // namespace

TextReader::TextReader(std::string_view text)
    : begin_(text.data()),
      cursor_(text.data()),
      end_(text.data() + text.size()),
      value_start_(text.data()),
      member_name_start_(text.data()) {
#if defined(__x86_64__)
  // Asked once per reader; the number scan then tests a flag.
  sixteen_digits_at_once_ = __builtin_cpu_supports("sse4.1");
#endif
}

bool TextReader::fail_at(const char* at, std::string_view message) {
  // Only the first fault is kept, so an outer level that fails in its turn cannot replace the
  // cause. The result is false in every case, which lets callers return it directly.
  if (failed_) return false;
  failed_ = true;
  if (at > end_) at = end_;
  std::size_t line = 1;
  const char* line_start = begin_;
  // Lines are counted only on failure, so a good text pays nothing for positions.
  for (const char* c = begin_; c < at; ++c) {
    if (*c == '\n') {
      ++line;
      line_start = c + 1;
    }
  }
  // Columns are counted in bytes from 1: the bracket in "[1,]" is at offset 3, column 4. At the
  // end of the text there is no byte to point at, so the column is the length of the last line: 2
  // for "[1".
  std::size_t column = static_cast<std::size_t>((at < end_ ? at + 1 : end_) - line_start);
  error_.assign(message);
  error_ += " at line " + std::to_string(line) + " column " + std::to_string(column);
  return false;
}

bool TextReader::enter() {
  // The opening bracket is already consumed, so cursor_ - 1 points at it. This limit also bounds
  // the recursion of parse_into and skip_any; the depth is given back when the closing bracket is
  // read.
  if (++depth_ > kMaxDepth) return fail_at(cursor_ - 1, "recursion limit exceeded");
  return true;
}

// Consumes only white space. value_start_ lets a fault found after reading the value still point
// at its first byte. The token is judged by that one byte: "nul" gives Null here, and read_null
// then finds the fault.
Token TextReader::peek() {
  if (failed_) return Token::Error;
  skip_whitespace();
  value_start_ = cursor_;
  if (cursor_ == end_) {
    fail_at(cursor_, "EOF while parsing a value");
    return Token::Error;
  }
  switch (*cursor_) {
    case 'n':
      return Token::Null;
    case 't':
    case 'f':
      return Token::Bool;
    case '"':
      return Token::String;
    case '[':
      return Token::Array;
    case '{':
      return Token::Object;
    case '-':
      return Token::Number;
    default:
      if (is_ascii_digit(*cursor_)) return Token::Number;
      fail_at(cursor_, "expected value");
      return Token::Error;
  }
}

bool TextReader::scan_literal(const char* word, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    // Tested for each character, so a text ending in "tru" is told apart from "trux". What follows
    // the complete word is left to the next separator step or to finish.
    if (cursor_ == end_) return fail_at(cursor_, "EOF while parsing a value");
    if (*cursor_ != word[i]) return fail_at(cursor_, "expected ident");
    ++cursor_;
  }
  return true;
}

bool TextReader::read_null() { return scan_literal("null", 4); }

// Whatever does not start with 't' is tried as "false", so the flag means something only when the
// result is true.
bool TextReader::read_bool(bool& flag) {
  if (cursor_ != end_ && *cursor_ == 't') {
    flag = true;
    return scan_literal("true", 4);
  }
  flag = false;
  return scan_literal("false", 5);
}

// ---------------------------------------------------------------- texts

bool TextReader::scan_string(std::string_view& text) {
  // A text without escapes comes back as a view of the input, with no copy. One with escapes is a
  // view of scratch_, which the next escaped text overwrites, so a caller must use it or keep its
  // own copy before reading on.
  ++cursor_;  // opening quotation mark
  const char* run = cursor_;
  const char* scan = cursor_;
  for (;;) {
    scan = find_special(scan, end_);
    if (scan == end_) return fail_at(end_, "EOF while parsing a string");
    unsigned char byte = static_cast<unsigned char>(*scan);
    if (byte == '"') {
      text = std::string_view(run, static_cast<std::size_t>(scan - run));
      cursor_ = scan + 1;
      return true;
    }
    if (byte == '\\') {
      cursor_ = scan;
      // The bytes before the backslash are already checked; assign also drops what an earlier text
      // left in scratch_.
      scratch_.assign(run, static_cast<std::size_t>(scan - run));
      return scan_escaped(scan, text);
    }
    if (byte < 0x20) return fail_at(scan, "control character (\\u0000-\\u001F) found while parsing a string");
    std::size_t length = utf8_sequence_length(reinterpret_cast<const unsigned char*>(scan),
                                              reinterpret_cast<const unsigned char*>(end_));
    if (length == 0) return fail_at(scan, "invalid unicode code point");
    // The checked sequence stays part of the same run, so non-ASCII text needs no copy either.
    scan += length;
  }
}

// From the first backslash on, the text is decoded into scratch_.
bool TextReader::scan_escaped(const char* scan, std::string_view& text) {
  for (;;) {
    if (scan == end_) return fail_at(end_, "EOF while parsing a string");
    unsigned char byte = static_cast<unsigned char>(*scan);
    if (byte == '"') {
      cursor_ = scan + 1;
      text = scratch_;
      return true;
    }
    if (byte == '\\') {
      ++scan;
      if (scan == end_) return fail_at(end_, "EOF while parsing a string");
      char escape = *scan++;
      switch (escape) {
        case '"':
          scratch_.push_back('"');
          break;
        case '\\':
          scratch_.push_back('\\');
          break;
        case '/':
          scratch_.push_back('/');
          break;
        case 'b':
          scratch_.push_back('\b');
          break;
        case 'f':
          scratch_.push_back('\f');
          break;
        case 'n':
          scratch_.push_back('\n');
          break;
        case 'r':
          scratch_.push_back('\r');
          break;
        case 't':
          scratch_.push_back('\t');
          break;
        case 'u': {
          // Reads exactly four digits and leaves `scan` behind them; it serves both halves of a
          // surrogate pair.
          auto read_hex4 = [&](std::uint32_t& unit) {
            unit = 0;
            for (int i = 0; i < 4; ++i) {
              if (scan == end_) return fail_at(end_, "EOF while parsing a string");
              int digit = hex_digit_value(*scan);
              if (digit < 0) return fail_at(scan, "invalid escape");
              unit = unit * 16 + static_cast<std::uint32_t>(digit);
              ++scan;
            }
            return true;
          };
          std::uint32_t unit = 0;
          if (!read_hex4(unit)) return false;
          if (unit >= 0xDC00 && unit <= 0xDFFF) return fail_at(scan - 1, "lone trailing surrogate in hex escape");
          if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (end_ - scan < 2 || scan[0] != '\\' || scan[1] != 'u') {
              return fail_at(scan < end_ ? scan : end_, "lone leading surrogate in hex escape");
            }
            scan += 2;
            std::uint32_t low = 0;
            if (!read_hex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return fail_at(scan - 1, "lone leading surrogate in hex escape");
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
          }
          append_utf8(scratch_, unit);
          break;
        }
        default:
          // `scan` is already past the escape letter, so scan - 1 points at the letter.
          return fail_at(scan - 1, "invalid escape");
      }
      continue;
    }
    // Quotation marks and backslashes were handled above, so if `scan` does not move, the byte is
    // a control or a non-ASCII one.
    const char* special = find_special(scan, end_);
    if (special != scan) {
      scratch_.append(scan, static_cast<std::size_t>(special - scan));
      scan = special;
      continue;
    }
    if (byte < 0x20) return fail_at(scan, "control character (\\u0000-\\u001F) found while parsing a string");
    std::size_t length = utf8_sequence_length(reinterpret_cast<const unsigned char*>(scan),
                                              reinterpret_cast<const unsigned char*>(end_));
    if (length == 0) return fail_at(scan, "invalid unicode code point");
    scratch_.append(scan, length);
    scan += length;
  }
}

bool TextReader::read_string(std::string_view& text) { return scan_string(text); }

// ---------------------------------------------------------------- numbers

namespace {

inline std::uint64_t load8(const char* at) {
  std::uint64_t chunk;
  // memcpy allows any alignment. The digit arithmetic needs the first character in the lowest
  // byte, hence a little-endian machine.
  std::memcpy(&chunk, at, 8);
  return chunk;
}

// The value of the `count` (1 to 8) digits at `at`; 8 bytes there readable.
inline std::uint64_t leading_digits_value(const char* at, unsigned count) {
  std::uint64_t chunk = load8(at);
  // The shift drops the bytes behind the digits and moves the digits to the end of the word; '0'
  // characters fill the front. With count 3, "123" followed by anything reads as "00000123". A
  // count of 8 is left out because the fill would then shift by 64, which is undefined.
  if (count < 8) chunk = (chunk << (8 * (8 - count))) | (0x3030303030303030ull >> (8 * count));
  return eight_digit_value(chunk);
}

// How many digits open the 32 bytes at `at` (32 when all are).
inline unsigned leading_digit_count(const char* at) {
#if defined(__SSE2__)
  const __m128i zero = _mm_set1_epi8('0');
  const __m128i nine = _mm_set1_epi8(9);
  auto digits = [&](const char* from) {
    // Characters below '0' wrap to large values, so one unsigned comparison with 9 tests both ends
    // of the range.
    const __m128i offset = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from)), zero);
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(offset, nine), offset)));
  };
  const std::uint32_t mask = digits(at) | (digits(at + 16) << 16);
  // The lowest zero bit marks the first non-digit. When all 32 are digits, ~mask is 0, for which
  // __builtin_ctz is undefined.
  return mask == 0xFFFFFFFFu ? 32 : static_cast<unsigned>(__builtin_ctz(~mask));
#else
  unsigned count = 0;
  while (count < 32 && is_ascii_digit(at[count])) ++count;
  return count;
#endif
}

#if defined(__x86_64__)
// Sixteen digits at once: pairs, then fours, then eights, by multiply-adds.
__attribute__((target("ssse3,sse4.1"))) std::uint64_t sixteen_digit_value(const char* at) {
  const __m128i digits = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), _mm_set1_epi8('0'));
  const __m128i pairs = _mm_maddubs_epi16(digits, _mm_setr_epi8(10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1));
  const __m128i fours = _mm_madd_epi16(pairs, _mm_setr_epi16(100, 1, 100, 1, 100, 1, 100, 1));
  // Each group of four is at most 9999 and fits 16 bits, so packing loses nothing and lines the
  // groups up for the next multiply.
  const __m128i packed = _mm_packus_epi32(fours, fours);
  const __m128i eights = _mm_madd_epi16(packed, _mm_setr_epi16(10000, 1, 10000, 1, 10000, 1, 10000, 1));
  // The lowest lane holds the first eight digits, hence the factor of 10^8.
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_cvtsi128_si32(eights))) * 100000000 +
         static_cast<std::uint32_t>(_mm_extract_epi32(eights, 1));
}
#endif

}  // namespace

// The common case, a plain integer of up to 20 digits, read by its length
// with no test per digit. Declines (false, cursor unmoved) for everything
// else, which the full scan then reads: fractions, exponents, leading zeros,
// -0, values beyond 64 bits, and numbers too near the end of the text.
bool TextReader::scan_plain_integer(Number& number) {
  // The digit count reads 32 bytes behind an optional sign, so at least 33 must be readable.
  if (end_ - cursor_ < 40) return false;
  const bool negative = *cursor_ == '-';
  const char* digits = cursor_ + (negative ? 1 : 0);
  const unsigned count = leading_digit_count(digits);
  // Forms like 01 are declined rather than failed, so that the full scan reports them at the right
  // byte.
  if (count == 0 || count > 20 || (digits[0] == '0' && count > 1)) return false;
  const char after = digits[count];
  if (after == '.' || after == 'e' || after == 'E') return false;
  std::uint64_t magnitude = 0;
  if (count <= 8) {
    magnitude = leading_digits_value(digits, count);
  } else if (count <= 16) {
    // The last eight digits are read apart from those before them: 1234567890 is 12 * 100000000 +
    // 34567890.
    magnitude = leading_digits_value(digits, count - 8) * 100000000 + eight_digit_value(load8(digits + count - 8));
  } else {
#if defined(__x86_64__)
    const std::uint64_t low = sixteen_digits_at_once_ ? sixteen_digit_value(digits + count - 16)
                                                      : eight_digit_value(load8(digits + count - 16)) * 100000000 +
                                                            eight_digit_value(load8(digits + count - 8));
#else
    const std::uint64_t low =
        eight_digit_value(load8(digits + count - 16)) * 100000000 + eight_digit_value(load8(digits + count - 8));
#endif
    // The one to four digits before the last sixteen. With 20 digits the product may pass 64 bits,
    // hence the checked steps below.
    const std::uint64_t high = leading_digits_value(digits, count - 16);
    if (__builtin_mul_overflow(high, std::uint64_t{10000000000000000}, &magnitude) ||
        __builtin_add_overflow(magnitude, low, &magnitude)) {
      // Not a fault: the full scan reads such a number as a double.
      return false;
    }
  }
  if (negative) {
    // 2^63 itself is accepted, since -2^63 is the lowest signed value.
    if (magnitude == 0 || magnitude > (std::uint64_t{1} << 63)) return false;
    number.kind = Kind::Signed;
    number.signed_value = static_cast<std::int64_t>(0 - magnitude);
  } else {
    number.kind = Kind::Unsigned;
    number.unsigned_value = magnitude;
  }
  // The cursor moves only here, after the last possible refusal; scan_number and parse_array rely
  // on that to start again from the same digit.
  cursor_ = digits + count;
  return true;
}

bool TextReader::scan_number(Number& number) {
  if (scan_plain_integer(number)) return true;
  const char* start = cursor_;
  bool negative = false;
  if (*cursor_ == '-') {
    negative = true;
    ++cursor_;
  }
  if (cursor_ == end_) return fail_at(end_, "EOF while parsing a value");
  std::uint64_t magnitude = 0;
  bool overflow = false;
  // A leading zero must stand alone: 0.5 passes, 05 is refused.
  if (*cursor_ == '0') {
    ++cursor_;
    if (cursor_ != end_ && is_ascii_digit(*cursor_)) return fail_at(cursor_, "invalid number");
  } else if (is_ascii_digit(*cursor_)) {
    // 19 digits always fit; from the 20th on, test before each step.
    const char* digits = cursor_;
    // Runs for at most two blocks: the count is 0, then 8, and 16 ends it. Sixteen digits cannot
    // overflow.
    while (end_ - cursor_ >= 8 && cursor_ - digits <= 11) {
      std::uint64_t chunk;
      std::memcpy(&chunk, cursor_, 8);
      if (!eight_digits(chunk)) break;
      magnitude = magnitude * 100000000 + eight_digit_value(chunk);
      cursor_ += 8;
    }
    while (cursor_ != end_ && is_ascii_digit(*cursor_) && cursor_ - digits < 19) {
      magnitude = magnitude * 10 + static_cast<std::uint64_t>(*cursor_ - '0');
      ++cursor_;
    }
    while (cursor_ != end_ && is_ascii_digit(*cursor_)) {
      std::uint64_t digit = static_cast<std::uint64_t>(*cursor_ - '0');
      // Dividing the limit keeps the test itself from overflowing. For 18446744073709551615 the
      // last digit is 5 and (2^64 - 1 - 5) / 10 equals the magnitude so far, so the largest value
      // still fits.
      if (!overflow && magnitude <= (UINT64_MAX - digit) / 10) {
        magnitude = magnitude * 10 + digit;
      } else {
        // The remaining digits are still consumed, so that the cursor ends behind the number and
        // the double is read from its whole text.
        overflow = true;
      }
      ++cursor_;
    }
  } else {
    return fail_at(cursor_, "invalid number");
  }
  bool integer = true;
  if (cursor_ != end_ && *cursor_ == '.') {
    integer = false;
    ++cursor_;
    if (cursor_ == end_) return fail_at(end_, "EOF while parsing a value");
    // At least one digit must follow the point, so "1." and "1.e5" are refused.
    if (!is_ascii_digit(*cursor_)) return fail_at(cursor_, "invalid number");
    while (cursor_ != end_ && is_ascii_digit(*cursor_)) ++cursor_;
  }
  if (cursor_ != end_ && (*cursor_ == 'e' || *cursor_ == 'E')) {
    integer = false;
    ++cursor_;
    if (cursor_ != end_ && (*cursor_ == '+' || *cursor_ == '-')) ++cursor_;
    if (cursor_ == end_) return fail_at(end_, "EOF while parsing a value");
    if (!is_ascii_digit(*cursor_)) return fail_at(cursor_, "invalid number");
    while (cursor_ != end_ && is_ascii_digit(*cursor_)) ++cursor_;
  }
  // Three integer forms go on to the double below: -0, an overflow of 64 bits, and values under
  // -2^63.
  if (integer && !overflow) {
    if (!negative) {
      number.kind = Kind::Unsigned;
      number.unsigned_value = magnitude;
      return true;
    }
    // -0 has no integer form of its own: it stays the double -0.0.
    if (magnitude != 0 && magnitude <= (std::uint64_t{1} << 63)) {
      number.kind = Kind::Signed;
      number.signed_value = static_cast<std::int64_t>(0 - magnitude);
      return true;
    }
  }
  number.kind = Kind::Double;
  double parsed = 0.0;
  // Reads the whole number again from its first character, in no locale. The grammar had to be
  // checked before, because from_chars also takes forms that JSON refuses, such as "1.".
  auto [end, code] = std::from_chars(start, cursor_, parsed);
  if (code == std::errc::result_out_of_range) {
    // Too small to hold gives zero; too large is an error. The decimal
    // exponent of the leading significant digit tells which.
    const char* c = start + (negative ? 1 : 0);
    long long position = 0;  // digits before the point, less leading zeros
    bool seen_significant = false;
    long long leading_fraction_zeros = 0;
    for (; c != cursor_ && is_ascii_digit(*c); ++c) {
      if (*c != '0') seen_significant = true;
      if (seen_significant) ++position;
    }
    if (c != cursor_ && *c == '.') {
      for (++c; c != cursor_ && is_ascii_digit(*c); ++c) {
        if (*c != '0') seen_significant = true;
        if (!seen_significant) ++leading_fraction_zeros;
      }
    }
    long long exponent = 0;
    if (c != cursor_ && (*c == 'e' || *c == 'E')) {
      ++c;
      bool exponent_negative = false;
      if (*c == '+' || *c == '-') exponent_negative = *c++ == '-';
      for (; c != cursor_; ++c) {
        // Stops growing once it reaches 10^15, so that a long run of exponent digits cannot
        // overflow it; only the sign of the sum below matters.
        if (exponent < 1'000'000'000'000'000) exponent = exponent * 10 + (*c - '0');
      }
      if (exponent_negative) exponent = -exponent;
    }
    // 123.4e400 gives 3 + 400 = 403 and is out of range; 0.001e-400 gives -400 - 2 = -402 and
    // becomes zero.
    long long magnitude_exponent = position > 0 ? position + exponent : exponent - leading_fraction_zeros;
    if (!seen_significant || magnitude_exponent <= 0) {
      parsed = negative ? -0.0 : 0.0;
    } else {
      return fail_at(start, "number out of range");
    }
  } else if (code != std::errc() || end != cursor_) {
    return fail_at(start, "invalid number");
  }
  number.double_value = parsed;
  return true;
}

bool TextReader::read_number(Number& number) { return scan_number(number); }

// ---------------------------------------------------------------- containers

bool TextReader::begin_array(ArrayCursor& cursor) {
  // Needs the cursor on the opening bracket, where peek leaves it.
  ++cursor_;
  cursor.first = true;
  return enter();
}

// False means the closing bracket or a fault, so a loop over it must look at failed_ afterwards.
// True says only that an element is due: after a comma the text may end or hold no value, which
// the next read has to find.
bool TextReader::next_element(ArrayCursor& cursor) {
  if (failed_) return false;
  skip_whitespace();
  if (cursor_ == end_) return fail_at(end_, "EOF while parsing a list");
  if (*cursor_ == ']') {
    ++cursor_;
    --depth_;
    return false;
  }
  // No comma is expected before the first element, so "[,1]" passes this step and fails when the
  // value is read.
  if (cursor.first) {
    cursor.first = false;
    return true;
  }
  if (*cursor_ != ',') return fail_at(cursor_, "expected `,` or `]`");
  ++cursor_;
  skip_whitespace();
  if (cursor_ != end_ && *cursor_ == ']') return fail_at(cursor_, "trailing comma");
  return true;
}

// Closes an array whose length the caller knows, after its last expected element. Another element
// is a fault, and a comma right before the bracket gets its own message.
bool TextReader::end_fixed_array(ArrayCursor& cursor) {
  if (failed_) return false;
  skip_whitespace();
  if (cursor_ != end_ && *cursor_ == ']') {
    ++cursor_;
    --depth_;
    return true;
  }
  if (cursor_ != end_ && *cursor_ == ',') {
    ++cursor_;
    skip_whitespace();
    if (cursor_ != end_ && *cursor_ == ']') return fail_at(cursor_, "trailing comma");
  }
  return fail_at(cursor_, "trailing characters");
}

bool TextReader::begin_object(ObjectCursor& cursor) {
  ++cursor_;
  cursor.first = true;
  return enter();
}

// On true the cursor is behind the colon and the value comes next. The name may be a view of
// scratch_, so it must be used before the value is read. As with next_element, false means either
// the end or a fault.
bool TextReader::next_member(ObjectCursor& cursor, std::string_view& name) {
  if (failed_) return false;
  skip_whitespace();
  if (cursor_ == end_) return fail_at(end_, "EOF while parsing an object");
  if (*cursor_ == '}') {
    ++cursor_;
    --depth_;
    return false;
  }
  if (!cursor.first) {
    if (*cursor_ != ',') return fail_at(cursor_, "expected `,` or `}`");
    ++cursor_;
    skip_whitespace();
    if (cursor_ == end_) return fail_at(end_, "EOF while parsing an object");
    if (*cursor_ == '}') return fail_at(cursor_, "trailing comma");
  }
  cursor.first = false;
  if (*cursor_ != '"') return fail_at(cursor_, "key must be a string");
  // Kept so that fail_at_member_name can still point at the name once it has been read.
  member_name_start_ = cursor_;
  if (!scan_string(name)) return false;
  skip_whitespace();
  if (cursor_ == end_) return fail_at(end_, "EOF while parsing an object");
  if (*cursor_ != ':') return fail_at(cursor_, "expected `:`");
  ++cursor_;
  return true;
}

// For the end of the whole text: only white space may be left, so "1 2" is refused.
bool TextReader::finish() {
  if (failed_) return false;
  skip_whitespace();
  if (cursor_ != end_) return fail_at(cursor_, "trailing characters");
  return true;
}

// ---------------------------------------------------------------- record faults

bool TextReader::fail_invalid_type(std::string_view expected) {
  // Reads a scalar in order to quote it in the message. If it is malformed, its own syntax fault
  // is reported instead. Arrays and objects are only named, so their content is not looked at.
  std::string found;
  switch (peek()) {
    case Token::Error:
      return false;
    case Token::Null:
      if (!read_null()) return false;
      found = "null";
      break;
    case Token::Bool: {
      bool flag = false;
      if (!read_bool(flag)) return false;
      found = flag ? "boolean `true`" : "boolean `false`";
      break;
    }
    case Token::Number: {
      Number number;
      if (!scan_number(number)) return false;
      found = describe_number(number);
      break;
    }
    case Token::String: {
      std::string_view text;
      if (!scan_string(text)) return false;
      found = describe_text(text);
      break;
    }
    case Token::Array:
      found = "sequence";
      break;
    case Token::Object:
      found = "map";
      break;
  }
  // Reading the scalar moved the cursor but not value_start_, so the fault points at the first
  // byte of the value.
  return fail_at(value_start_, "invalid type: " + found + ", expected " + std::string(expected));
}

// Reports at the last peeked value, so it must be called before the next peek; the same holds for
// fail_invalid_value and fail_at_value.
bool TextReader::fail_invalid_type(std::string_view found, std::string_view expected) {
  return fail_at(value_start_, "invalid type: " + std::string(found) + ", expected " + std::string(expected));
}

bool TextReader::fail_invalid_value(std::string_view found, std::string_view expected) {
  return fail_at(value_start_, "invalid value: " + std::string(found) + ", expected " + std::string(expected));
}

bool TextReader::fail_at_value(std::string message) { return fail_at(value_start_, message); }

bool TextReader::fail_at_member_name(std::string message) { return fail_at(member_name_start_, message); }

// Meant for the moment the closing brace has just been consumed: cursor_ - 1 is then that brace.
bool TextReader::fail_after_object(std::string message) { return fail_at(cursor_ - 1, message); }

bool TextReader::fail_invalid_length(std::size_t count, std::string_view expected) {
  return fail_at(cursor_ - 1, "invalid length " + std::to_string(count) + ", expected " + std::string(expected));
}

// ---------------------------------------------------------------- generic values

bool TextReader::read_value(Value& value) {
  // peek gives parse_into what it needs: no white space ahead and a byte that can open a value.
  if (peek() == Token::Error) return false;
  return parse_into(value);
}

namespace {

inline Value number_value(const Number& number) {
  switch (number.kind) {
    case Kind::Unsigned:
      return Value(number.unsigned_value);
    case Kind::Signed:
      return Value(number.signed_value);
    default:
      return Value(number.double_value);
  }
}

}  // namespace

// Reads *cursor_ without testing for the end, and sends every byte it does not name to the number
// scan, so callers must check both first. Arrays and objects come back here for their children.
bool TextReader::parse_into(Value& value) {
  switch (*cursor_) {
    case 'n':
      if (!read_null()) return false;
      value = Value();
      return true;
    case 't':
    case 'f': {
      bool flag = false;
      if (!read_bool(flag)) return false;
      value = Value(flag);
      return true;
    }
    case '"': {
      std::string_view text;
      if (!scan_string(text)) return false;
      if (text.size() > Value::kMaxSize) return fail_at(cursor_ - 1, "string too long");
      value = Value(text);
      return true;
    }
    case '[':
      return parse_array(value);
    case '{':
      return parse_object(value);
    default: {
      Number number;
      if (!scan_number(number)) return false;
      value = number_value(number);
      return true;
    }
  }
}

namespace {

// Bytes that can open a value.
inline bool starts_value(char c) {
  return c == 'n' || c == 't' || c == 'f' || c == '"' || c == '[' || c == '{' || c == '-' || is_ascii_digit(c);
}

}  // namespace

bool TextReader::parse_array(Value& value) {
  ArrayCursor cursor;
  if (!begin_array(cursor)) return false;
  // Nested arrays share one stack. Each level owns the entries from `base` on and removes them
  // once its block is built, so an inner array leaves the outer one's elements untouched.
  std::size_t base = element_stack_.size();
  while (next_element(cursor)) {
    skip_whitespace();
    if (cursor_ == end_) return fail_at(end_, "EOF while parsing a value");
    char first = *cursor_;
    if (first == '-' || is_ascii_digit(first)) {
      // Commitments are long runs of numbers: straight onto the stack.
      Number number;
      if (!scan_number(number)) return false;
      element_stack_.push_back(number_value(number));
      // In compact text the run goes on as ",digits": read on without the
      // general separator step while the numbers are plain integers; anything
      // else goes back to it, from the comma.
      while (cursor_ != end_ && *cursor_ == ',' && end_ - cursor_ > 1 && is_ascii_digit(cursor_[1])) {
        // With a digit right behind the comma there can be neither a trailing comma nor an early
        // end, so the checks of next_element are not needed.
        ++cursor_;
        if (!scan_plain_integer(number)) {
          --cursor_;
          break;
        }
        element_stack_.push_back(number_value(number));
      }
      continue;
    }
    // Without this test parse_into would take the byte for a number and report "invalid number".
    if (!starts_value(first)) return fail_at(cursor_, "expected value");
    Value element;
    if (!parse_into(element)) return false;
    element_stack_.push_back(std::move(element));
  }
  // The loop also ends on a fault, so the two cases are told apart here.
  if (failed_) {
    element_stack_.resize(base);
    return false;
  }
  std::size_t count = element_stack_.size() - base;
  // Checked before the count is narrowed to 32 bits below.
  if (count > Value::kMaxSize) return fail_at(cursor_ - 1, "array too long");
  // An empty array has no block. Otherwise the storage has room for exactly `count` elements, and
  // the move below constructs them in it.
  Value* block = count == 0 ? nullptr : Value::allocate_elements(count);
  std::uninitialized_move(element_stack_.begin() + static_cast<std::ptrdiff_t>(base), element_stack_.end(), block);
  // Destroys the moved-from leftovers; the entries below `base` belong to the enclosing arrays.
  element_stack_.resize(base);
  value = Value::adopt_array(block, static_cast<std::uint32_t>(count));
  return true;
}

bool TextReader::parse_object(Value& value) {
  ObjectCursor cursor;
  if (!begin_object(cursor)) return false;
  // Works as in parse_array, on a stack of its own for members.
  std::size_t base = member_stack_.size();
  std::string_view name;
  while (next_member(cursor, name)) {
    if (name.size() > Value::kMaxSize) return fail_at(cursor_ - 1, "string too long");
    // The key is built before the value is parsed, because `name` may point into scratch_, which
    // an escaped text inside the value would overwrite.
    Value key(name);
    skip_whitespace();
    if (cursor_ == end_) return fail_at(end_, "EOF while parsing a value");
    if (!starts_value(*cursor_)) return fail_at(cursor_, "expected value");
    Value member_value;
    if (!parse_into(member_value)) return false;
    member_stack_.push_back(Member{std::move(key), std::move(member_value)});
  }
  if (failed_) {
    member_stack_.resize(base);
    return false;
  }
  auto first = member_stack_.begin() + static_cast<std::ptrdiff_t>(base);
  auto last = member_stack_.end();
  // Text written by this system is already sorted; sort only when needed,
  // stably, so that the last of equal names is the one kept.
  bool strictly_sorted = true;
  for (auto it = first; it != last && it + 1 != last; ++it) {
    // Strictly ascending also means no equal neighbours, so one pass shows that neither sorting
    // nor removing duplicates is needed.
    if (!((it)->key() < (it + 1)->key())) {
      strictly_sorted = false;
      break;
    }
  }
  if (!strictly_sorted) {
    std::stable_sort(first, last, [](const Member& a, const Member& b) { return a.key() < b.key(); });
    // Closes the gaps in place. With a:1, a:2, b:3 the first entry is skipped because its
    // neighbour has the same key, then a:2 moves to the front and b:3 behind it.
    auto kept = first;
    for (auto it = first; it != last; ++it) {
      if (it + 1 != last && (it + 1)->key() == it->key()) continue;  // a later one wins
      if (kept != it) *kept = std::move(*it);
      ++kept;
    }
    member_stack_.erase(kept, last);
    // The erase can invalidate iterators, so both are taken again.
    last = member_stack_.end();
    first = member_stack_.begin() + static_cast<std::ptrdiff_t>(base);
  }
  std::size_t count = static_cast<std::size_t>(last - first);
  if (count > Value::kMaxSize) return fail_at(cursor_ - 1, "object too large");
  Member* block = count == 0 ? nullptr : Value::allocate_members(count);
  std::uninitialized_move(first, last, block);
  member_stack_.resize(base);
  value = Value::adopt_object(block, static_cast<std::uint32_t>(count));
  return true;
}

// Builds no Value, yet applies the same syntax checks as parsing, nesting limit included, so a
// fault inside a skipped value still fails the text.
bool TextReader::skip_value() {
  if (peek() == Token::Error) return false;
  return skip_any();
}

bool TextReader::skip_any() {
  switch (*cursor_) {
    case 'n':
      return read_null();
    case 't':
    case 'f': {
      bool flag = false;
      return read_bool(flag);
    }
    case '"': {
      std::string_view text;
      return scan_string(text);
    }
    case '[': {
      ArrayCursor cursor;
      if (!begin_array(cursor)) return false;
      while (next_element(cursor)) {
        // skip_any reads the cursor untested, so each child is peeked first.
        if (peek() == Token::Error || !skip_any()) return false;
      }
      // The closing bracket and a fault both end the loop; only the first counts as success.
      return !failed_;
    }
    case '{': {
      ObjectCursor cursor;
      if (!begin_object(cursor)) return false;
      std::string_view name;
      while (next_member(cursor, name)) {
        if (peek() == Token::Error || !skip_any()) return false;
      }
      return !failed_;
    }
    default: {
      Number number;
      return scan_number(number);
    }
  }
}

Result<Value> parse(std::string_view text) {
  TextReader reader(text);
  Value value;
  // finish refuses anything behind the first value. Whichever step fails, the one recorded fault
  // becomes the error of the result.
  if (!reader.read_value(value) || !reader.finish()) return reader.take_error();
  return value;
}

}  // namespace orbanite::json
