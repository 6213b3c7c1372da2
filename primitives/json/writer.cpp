#include "primitives/json/writer.h"

#include "primitives/common/bytes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orbanite::json {

namespace {

// How far the filled part of the text runs ahead of the writes: small enough
// to stay in cache until the bytes are written over it.
constexpr std::size_t kFillStep = 16 * 1024;

}  // namespace

Writer::Writer(std::string&& reuse) : text_(std::move(reuse)) { point_into_text(text_.size()); }

Writer::Writer(HoldsSecrets, std::size_t expected_size) : secrets_(true) {
  if (expected_size > text_.capacity()) text_.reserve(expected_size);
  point_into_text(0);
}

Writer::~Writer() {
  if (secrets_) secure_wipe(text_.data(), text_.size());
}

void Writer::point_into_text(std::size_t used) {
  begin_ = text_.data();
  cursor_ = begin_ + used;
  limit_ = begin_ + text_.size();
}

// Moves the written bytes into a block of at least `capacity`; a secret
// writer wipes the block it leaves.
void Writer::move_to_block(std::size_t capacity) {
  const std::size_t used = size();
  if (secrets_) {
    std::string moved;
    moved.reserve(capacity);
    moved.assign(begin_, used);
    secure_wipe(text_.data(), text_.size());
    text_.swap(moved);
  } else {
    text_.resize(used);
    text_.reserve(capacity);
  }
  point_into_text(used);
}

void Writer::grow(std::size_t count) {
  const std::size_t used = size();
  const std::size_t needed = used + count;
  if (needed > text_.capacity()) move_to_block(std::max<std::size_t>({needed, 2 * text_.capacity(), 256}));
  text_.resize(std::min(text_.capacity(), std::max(needed, used + kFillStep)));
  point_into_text(used);
}

void Writer::reserve(std::size_t count) {
  if (size() + count > text_.capacity()) move_to_block(size() + count);
}

std::string Writer::finish() && {
  text_.resize(size());
  std::string text = std::move(text_);
  // A short text is copied out of the string's own storage, which stays in
  // this object.
  if (secrets_) secure_wipe(text_);
  text_ = std::string();
  begin_ = cursor_ = limit_ = nullptr;
  need_comma_ = false;
  return text;
}

namespace {

// Two decimal digits per table lookup; commitments are mostly 20-digit words.
constexpr char kDigitPairs[201] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline void put_pair(char* at, std::uint32_t pair) { std::memcpy(at, kDigitPairs + 2 * pair, 2); }

// Exactly eight digits, leading zeros included.
inline char* put_eight(char* at, std::uint32_t value) {
  std::uint32_t high = value / 10000;
  std::uint32_t low = value % 10000;
  put_pair(at, high / 100);
  put_pair(at + 2, high % 100);
  put_pair(at + 4, low / 100);
  put_pair(at + 6, low % 100);
  return at + 8;
}

// One to eight digits, no leading zero.
inline char* put_short(char* at, std::uint32_t value) {
  unsigned count = value < 100 ? (value < 10 ? 1 : 2)
                   : value < 10000 ? (value < 1000 ? 3 : 4)
                   : value < 1000000 ? (value < 100000 ? 5 : 6)
                   : (value < 10000000 ? 7 : 8);
  char* end = at + count;
  char* digit = end;
  while (value >= 100) {
    digit -= 2;
    put_pair(digit, value % 100);
    value /= 100;
  }
  if (value >= 10) {
    put_pair(digit - 2, value);
  } else {
    digit[-1] = static_cast<char>('0' + value);
  }
  return end;
}

inline char* put_unsigned(char* at, std::uint64_t value) {
  if (value < 100000000) return put_short(at, static_cast<std::uint32_t>(value));
  std::uint64_t high = value / 100000000;
  auto low = static_cast<std::uint32_t>(value % 100000000);
  if (high < 100000000) {
    at = put_short(at, static_cast<std::uint32_t>(high));
  } else {
    at = put_short(at, static_cast<std::uint32_t>(high / 100000000));
    at = put_eight(at, static_cast<std::uint32_t>(high % 100000000));
  }
  return put_eight(at, low);
}

}  // namespace

void Writer::u64(std::uint64_t number) {
  if (static_cast<std::size_t>(limit_ - cursor_) < 21) grow(21);
  if (need_comma_) *cursor_++ = ',';
  need_comma_ = true;
  cursor_ = put_unsigned(cursor_, number);
}

void Writer::i64(std::int64_t number) {
  separate();
  ensure(20);
  cursor_ = std::to_chars(cursor_, cursor_ + 20, number).ptr;
}

namespace {

// Appends the shortest round-trip text of a finite double at `at` (room for
// 32 bytes) and gives the end.
char* put_double(char* at, double number) {
  char* end = std::to_chars(at, at + 30, number).ptr;
  for (const char* c = at; c != end; ++c) {
    if (*c == '.' || *c == 'e') return end;
  }
  // A whole number in plain digits. Beyond 16 digits (from 2^53 on) these are
  // the exact value's digits, where fewer read back: the exponent form then
  // carries only those.
  const char* digits = at + (*at == '-' ? 1 : 0);
  if (end - digits > 16) {
    const char* significant_end = end;
    while (significant_end[-1] == '0') --significant_end;
    char scientific[32];
    char* scientific_end = std::to_chars(scientific, scientific + sizeof scientific, number,
                                         std::chars_format::scientific).ptr;
    std::ptrdiff_t shortest = 0;  // the digits before the e
    for (const char* c = scientific; *c != 'e'; ++c) shortest += (*c >= '0' && *c <= '9') ? 1 : 0;
    if (shortest < significant_end - digits) {
      std::memcpy(at, scientific, static_cast<std::size_t>(scientific_end - scientific));
      return at + (scientific_end - scientific);
    }
  }
  end[0] = '.';
  end[1] = '0';
  return end + 2;
}

}  // namespace

void Writer::f64(double number) {
  if (!std::isfinite(number)) {
    null();
    return;
  }
  separate();
  ensure(32);
  cursor_ = put_double(cursor_, number);
}

std::string format_double(double number) {
  if (!std::isfinite(number)) return "null";
  char text[32];
  return std::string(text, put_double(text, number));
}

namespace {

// Bytes that a text cannot hold as they stand: the quotation mark, the
// backslash and the controls below 0x20.
inline bool needs_escape(unsigned char byte) { return byte == '"' || byte == '\\' || byte < 0x20; }

constexpr char kHexDigits[] = "0123456789abcdef";

}  // namespace

void Writer::string(std::string_view text) {
  // Room for the separator, both quotation marks and a following colon in
  // the plain case; escapes ask for more as they come.
  ensure(text.size() + 4);
  if (need_comma_) *cursor_++ = ',';
  need_comma_ = true;
  *cursor_++ = '"';
  escaped_string_body(text.data(), text.size());
  *cursor_++ = '"';
}

void Writer::key(std::string_view name) {
  string(name);
  *cursor_++ = ':';
  need_comma_ = false;
}

// Copies while it scans. Room for every byte left plus the closing quotation
// mark and a colon is ensured on entry and after each escape, so a whole
// 16-byte block may be stored before it is looked at.
void Writer::escaped_string_body(const char* text, std::size_t size) {
  const char* scan = text;
  const char* end = text + size;
  for (;;) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i control_max = _mm_set1_epi8(0x1F);
    while (end - scan >= 16) {
      __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(scan));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(cursor_), chunk);
      __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, quote), _mm_cmpeq_epi8(chunk, backslash)),
                                     _mm_cmpeq_epi8(_mm_max_epu8(chunk, control_max), control_max));
      int mask = _mm_movemask_epi8(special);
      if (mask != 0) {
        unsigned plain = static_cast<unsigned>(__builtin_ctz(static_cast<unsigned>(mask)));
        scan += plain;
        cursor_ += plain;
        goto escape;
      }
      scan += 16;
      cursor_ += 16;
    }
#endif
    while (scan != end && !needs_escape(static_cast<unsigned char>(*scan))) *cursor_++ = *scan++;
    if (scan == end) return;
#if defined(__SSE2__)
  escape:
#endif
    {
      unsigned char byte = static_cast<unsigned char>(*scan++);
      ensure(6 + static_cast<std::size_t>(end - scan) + 2);
      char* at = cursor_;
      at[0] = '\\';
      char short_form = 0;
      switch (byte) {
        case '"':
          short_form = '"';
          break;
        case '\\':
          short_form = '\\';
          break;
        case 0x08:
          short_form = 'b';
          break;
        case 0x09:
          short_form = 't';
          break;
        case 0x0A:
          short_form = 'n';
          break;
        case 0x0C:
          short_form = 'f';
          break;
        case 0x0D:
          short_form = 'r';
          break;
        default:
          break;
      }
      if (short_form != 0) {
        at[1] = short_form;
        cursor_ += 2;
      } else {
        at[1] = 'u';
        at[2] = '0';
        at[3] = '0';
        at[4] = kHexDigits[byte >> 4];
        at[5] = kHexDigits[byte & 0x0F];
        cursor_ += 6;
      }
    }
  }
}

namespace {

// Iterative over the containers, so that no depth of value can exhaust the
// call stack.
struct Frame {
  const Value* container;
  std::size_t next;
};

}  // namespace

namespace {

inline void write_scalar(Writer& out, const Value& value) {
  switch (value.kind()) {
    case Kind::Null:
      out.null();
      break;
    case Kind::Bool:
      out.boolean(value.unsigned_number() != 0);
      break;
    case Kind::Unsigned:
      out.u64(value.unsigned_number());
      break;
    case Kind::Signed:
      out.i64(value.signed_number());
      break;
    case Kind::Double:
      out.f64(value.double_number());
      break;
    case Kind::String:
      out.string(value.text());
      break;
    default:
      break;
  }
}

// Decimal digits of a number, 1 to 20.
inline std::size_t decimal_digits(std::uint64_t number) {
  std::size_t digits = 1;
  for (std::uint64_t bound = 10; digits < 20 && number >= bound; bound *= 10) ++digits;
  return digits;
}

// The written length of a scalar with its separator; strings without their
// escapes, which the writer makes room for as it meets them.
inline std::size_t scalar_text_size(const Value& value) {
  switch (value.kind()) {
    case Kind::Unsigned:
      return 1 + decimal_digits(value.unsigned_number());
    case Kind::String:
      return 3 + value.text().size();
    case Kind::Signed:
      return 21;
    case Kind::Double:
      return 33;
    default:
      return 6;
  }
}

// About the compact text's length, so that a large value is written into one
// block rather than copied at each doubling.
std::size_t estimated_text_size(const Value& root) {
  std::size_t total = 0;
  std::vector<const Value*> pending{&root};
  while (!pending.empty()) {
    const Value* container = pending.back();
    pending.pop_back();
    total += 3;
    if (container->is_array()) {
      for (const Value& element : container->elements()) {
        if (element.kind() >= Kind::Array) {
          pending.push_back(&element);
        } else {
          total += scalar_text_size(element);
        }
      }
    } else {
      for (const Member& member : container->members()) {
        total += 3 + member.key().size();
        if (member.value.kind() >= Kind::Array) {
          pending.push_back(&member.value);
        } else {
          total += scalar_text_size(member.value);
        }
      }
    }
  }
  return total;
}

}  // namespace

void write_value(Writer& out, const Value& root) {
  if (!root.is_array() && !root.is_object()) {
    write_scalar(out, root);
    return;
  }
  out.reserve(estimated_text_size(root));
  std::vector<Frame> stack;
  auto open = [&](const Value& container) {
    if (container.is_array()) {
      out.begin_array();
    } else {
      out.begin_object();
    }
    stack.push_back({&container, 0});
  };
  open(root);
  while (!stack.empty()) {
    Frame& top = stack.back();
    const Value* descend = nullptr;
    if (top.container->is_array()) {
      auto elements = top.container->elements();
      while (top.next < elements.size()) {
        const Value& element = elements[top.next++];
        if (element.kind() >= Kind::Array) {
          descend = &element;
          break;
        }
        write_scalar(out, element);
      }
      if (descend == nullptr) out.end_array();
    } else {
      auto members = top.container->members();
      while (top.next < members.size()) {
        const Member& member = members[top.next++];
        out.key(member.key());
        if (member.value.kind() >= Kind::Array) {
          descend = &member.value;
          break;
        }
        write_scalar(out, member.value);
      }
      if (descend == nullptr) out.end_object();
    }
    if (descend != nullptr) {
      open(*descend);  // may move the stack: `top` is not used after this
    } else {
      stack.pop_back();
    }
  }
}

std::string to_text(const Value& value) {
  Writer out;
  write_value(out, value);
  return std::move(out).finish();
}

std::string to_indented_text(const Value& value) {
  // The compact text, spread out: it has no blank outside its strings, so
  // every bracket, comma and colon met outside a string is a separator.
  const std::string compact = to_text(value);
  std::string out;
  out.reserve(compact.size() * 2);
  std::size_t depth = 0;
  bool in_string = false;
  auto new_line = [&] {
    out.push_back('\n');
    out.append(depth * 2, ' ');
  };
  for (std::size_t i = 0; i < compact.size(); ++i) {
    const char c = compact[i];
    if (in_string) {
      out.push_back(c);
      if (c == '\\') {
        out.push_back(compact[++i]);
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        out.push_back(c);
        break;
      case '{':
      case '[':
        out.push_back(c);
        if (i + 1 < compact.size() && (compact[i + 1] == '}' || compact[i + 1] == ']')) {
          out.push_back(compact[++i]);
        } else {
          ++depth;
          new_line();
        }
        break;
      case '}':
      case ']':
        --depth;
        new_line();
        out.push_back(c);
        break;
      case ',':
        out.push_back(c);
        new_line();
        break;
      case ':':
        out += ": ";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

void write_u64_field(Writer& out, std::string_view name, std::uint64_t number) {
  out.key(name);
  out.u64(number);
}

void write_string_field(Writer& out, std::string_view name, std::string_view text) {
  out.key(name);
  out.string(text);
}

void write_json_entry(Writer& out, std::string_view name, const Value& value) {
  out.key(name);
  write_value(out, value);
}

void write_u64_list(Writer& out, std::span<const std::uint64_t> numbers) {
  out.begin_array();
  for (std::uint64_t number : numbers) out.u64(number);
  out.end_array();
}

void write_json_array(Writer& out, std::span<const Value> values) {
  out.begin_array();
  for (const Value& value : values) write_value(out, value);
  out.end_array();
}

}  // namespace orbanite::json
