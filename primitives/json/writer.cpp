#include "primitives/json/writer.h"

#include "primitives/common/bytes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orbanite::json {

Writer::Writer(std::string&& reuse) : buffer_(std::move(reuse)) {
  std::size_t used = buffer_.size();
  buffer_.resize(buffer_.capacity());
  begin_ = buffer_.data();
  cursor_ = begin_ + used;
  limit_ = begin_ + buffer_.size();
  need_comma_ = false;
}

Writer::~Writer() {
  if (owned_ != nullptr) {
    secure_wipe(owned_, size());
    std::free(owned_);
  }
}

void Writer::grow(std::size_t count) {
  const std::size_t used = size();
  const std::size_t capacity = static_cast<std::size_t>(limit_ - begin_);
  const std::size_t wanted = std::max<std::size_t>({used + count, capacity * 2, 256});
  if (!buffer_.empty()) {  // a reused text is sized to its capacity, 15 at the least
    // A reused text grows as a text, doubling, so that the next writer it is
    // handed to starts with room to spare.
    buffer_.resize(wanted);
    buffer_.resize(buffer_.capacity());
    begin_ = buffer_.data();
    cursor_ = begin_ + used;
    limit_ = begin_ + buffer_.size();
    return;
  }
  char* grown = nullptr;
  if (owned_ != nullptr) {
    grown = static_cast<char*>(std::realloc(owned_, wanted));
    if (grown == nullptr) throw std::bad_alloc();
  } else {
    grown = static_cast<char*>(std::malloc(wanted));
    if (grown == nullptr) throw std::bad_alloc();
  }
  owned_ = grown;
  begin_ = grown;
  cursor_ = begin_ + used;
  limit_ = begin_ + wanted;
}

std::string Writer::finish() && {
  std::string text;
  if (owned_ != nullptr) {
    // One copy into the text handed out; the raw memory may have held
    // secrets, so it is wiped before it goes back to the allocator.
    text.assign(begin_, size());
    secure_wipe(owned_, size());
    std::free(owned_);
    owned_ = nullptr;
  } else {
    buffer_.resize(size());
    text = std::move(buffer_);
  }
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

}  // namespace

void write_value(Writer& out, const Value& root) {
  if (!root.is_array() && !root.is_object()) {
    write_scalar(out, root);
    return;
  }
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
