#include "primitives/json/writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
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

void Writer::grow(std::size_t count) {
  std::size_t used = size();
  std::size_t wanted = std::max<std::size_t>({used + count, buffer_.size() * 2, 256});
  buffer_.resize(wanted);
  buffer_.resize(buffer_.capacity());
  begin_ = buffer_.data();
  cursor_ = begin_ + used;
  limit_ = begin_ + buffer_.size();
}

std::string Writer::finish() && {
  buffer_.resize(size());
  begin_ = cursor_ = limit_ = nullptr;
  need_comma_ = false;
  return std::move(buffer_);
}

void Writer::u64(std::uint64_t number) {
  separate();
  ensure(20);
  cursor_ = std::to_chars(cursor_, cursor_ + 20, number).ptr;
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
  separate();
  // Room for the plain case; escapes ask for more as they come.
  ensure(text.size() + 2);
  *cursor_++ = '"';
  escaped_string_body(text.data(), text.size());
  ensure(1);
  *cursor_++ = '"';
}

void Writer::escaped_string_body(const char* text, std::size_t size) {
  const char* end = text + size;
  const char* run = text;  // start of the bytes not yet copied
  const char* scan = text;
  for (;;) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i control_max = _mm_set1_epi8(0x1F);
    while (end - scan >= 16) {
      __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(scan));
      __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, quote), _mm_cmpeq_epi8(chunk, backslash)),
                                     _mm_cmpeq_epi8(_mm_max_epu8(chunk, control_max), control_max));
      int mask = _mm_movemask_epi8(special);
      if (mask != 0) {
        scan += __builtin_ctz(static_cast<unsigned>(mask));
        goto found;
      }
      scan += 16;
    }
#endif
    while (scan != end && !needs_escape(static_cast<unsigned char>(*scan))) ++scan;
    if (scan == end) break;
#if defined(__SSE2__)
  found:
#endif
    {
      std::size_t plain = static_cast<std::size_t>(scan - run);
      ensure(plain + 6 + static_cast<std::size_t>(end - scan));
      std::memcpy(cursor_, run, plain);
      cursor_ += plain;
      unsigned char byte = static_cast<unsigned char>(*scan);
      char* at = cursor_;
      at[0] = '\\';
      switch (byte) {
        case '"':
          at[1] = '"';
          cursor_ += 2;
          break;
        case '\\':
          at[1] = '\\';
          cursor_ += 2;
          break;
        case 0x08:
          at[1] = 'b';
          cursor_ += 2;
          break;
        case 0x09:
          at[1] = 't';
          cursor_ += 2;
          break;
        case 0x0A:
          at[1] = 'n';
          cursor_ += 2;
          break;
        case 0x0C:
          at[1] = 'f';
          cursor_ += 2;
          break;
        case 0x0D:
          at[1] = 'r';
          cursor_ += 2;
          break;
        default:
          at[1] = 'u';
          at[2] = '0';
          at[3] = '0';
          at[4] = kHexDigits[byte >> 4];
          at[5] = kHexDigits[byte & 0x0F];
          cursor_ += 6;
          break;
      }
      ++scan;
      run = scan;
    }
  }
  std::size_t plain = static_cast<std::size_t>(end - run);
  ensure(plain);
  std::memcpy(cursor_, run, plain);
  cursor_ += plain;
}

namespace {

// Iterative over the containers, so that no depth of value can exhaust the
// call stack.
struct Frame {
  const Value* container;
  std::size_t next;
};

}  // namespace

void write_value(Writer& out, const Value& root) {
  std::vector<Frame> stack;
  const Value* value = &root;
  for (;;) {
    switch (value->kind()) {
      case Kind::Null:
        out.null();
        break;
      case Kind::Bool:
        out.boolean(value->unsigned_number() != 0);
        break;
      case Kind::Unsigned:
        out.u64(value->unsigned_number());
        break;
      case Kind::Signed:
        out.i64(value->signed_number());
        break;
      case Kind::Double:
        out.f64(value->double_number());
        break;
      case Kind::String:
        out.string(value->text());
        break;
      case Kind::Array:
        out.begin_array();
        stack.push_back({value, 0});
        break;
      case Kind::Object:
        out.begin_object();
        stack.push_back({value, 0});
        break;
    }
    // Find the next value to write, closing finished containers.
    value = nullptr;
    while (!stack.empty()) {
      Frame& top = stack.back();
      if (top.container->is_array()) {
        auto elements = top.container->elements();
        if (top.next < elements.size()) {
          value = &elements[top.next++];
          break;
        }
        out.end_array();
      } else {
        auto members = top.container->members();
        if (top.next < members.size()) {
          const Member& member = members[top.next++];
          out.key(member.key());
          value = &member.value;
          break;
        }
        out.end_object();
      }
      stack.pop_back();
    }
    if (value == nullptr) return;
  }
}

std::string to_text(const Value& value) {
  Writer out;
  write_value(out, value);
  return std::move(out).finish();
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
