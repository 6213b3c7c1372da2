/*
 * Makes text fit for one terminal line and writes it there. console_excerpt walks the input one
 * UTF-8 sequence at a time: the lead byte gives the length, a whole sequence is decoded to its
 * code point, and that decides whether it stays. print_console_line filters nothing itself, so
 * remote text has to pass through console_excerpt before it is built into a line. http_status_text
 * stands apart and works from a fixed table.
 */
#include "wallet/net/console_line.h"

#include <cstdio>
#include <mutex>

namespace orbanite {
namespace {

// Reads the length off the high bits of the lead byte: 0xE2 & 0xF0 is 0xE0, so three bytes. A
// stray continuation byte such as 0x82 also gets 1; console_excerpt tells it from ASCII by its
// value and drops it.
std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

// Needs a whole sequence, already checked by console_excerpt, since the continuation bytes are not
// tested here. E2 82 AC gives 0x2000 | 0x80 | 0x2C, which is U+20AC.
char32_t decode(std::string_view sequence) {
  const auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(sequence[i])); };
  switch (sequence.size()) {
    case 1: return byte(0);
    case 2: return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    case 3: return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    default: return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
  }
}

// Characters that move the cursor, ring, start escape sequences or reorder
// the rest of the line.
bool is_unprintable(char32_t c) {
  // Tested on the code point, not on bytes: a C1 control takes two bytes in UTF-8, so C2 85 is
  // caught only once decoded to 0x85. Line feed falls below 0x20, which keeps an excerpt on one
  // line.
  return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F || c == 0x061C;
}

}  // namespace

std::string console_excerpt(std::string_view text, std::size_t max_code_points) {
  std::string out;
  out.reserve(std::min(text.size(), max_code_points * 4));
  std::size_t kept = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t length = sequence_length(static_cast<unsigned char>(text[at]));
    // A broken sequence is dropped byte by byte, so that it cannot swallow
    // an escape or carry raw bytes through.
    bool whole = length > 1 && at + length <= text.size();
    for (std::size_t i = 1; whole && i < length; ++i)
      whole = (static_cast<unsigned char>(text[at + i]) & 0xC0) == 0x80;
    // Only one byte is skipped, so the bytes after a bad lead are judged afresh: in E2 82 41 the
    // first two go and the "A" stays.
    if (length > 1 && !whole) {
      ++at;
      continue;
    }
    if (length == 1 && static_cast<unsigned char>(text[at]) >= 0x80) {
      ++at;
      continue;
    }
    const std::string_view sequence = text.substr(at, length);
    at += length;
    if (is_unprintable(decode(sequence))) continue;
    // Tested only when a further printable character turns up: with a limit of 3, "abcd" becomes
    // "abc…", while "abc" and a trailing line feed stay "abc".
    if (kept == max_code_points) {
      out += "…";
      break;
    }
    out += sequence;
    ++kept;
  }
  return out;
}

std::string http_status_text(long status) {
  // Stays null for a code outside the table, such as 306 or 599; the text is then the number
  // alone.
  const char* phrase = nullptr;
  switch (status) {
    case 100: phrase = "Continue"; break;
    case 101: phrase = "Switching Protocols"; break;
    case 102: phrase = "Processing"; break;
    case 103: phrase = "Early Hints"; break;
    case 200: phrase = "OK"; break;
    case 201: phrase = "Created"; break;
    case 202: phrase = "Accepted"; break;
    case 203: phrase = "Non-Authoritative Information"; break;
    case 204: phrase = "No Content"; break;
    case 205: phrase = "Reset Content"; break;
    case 206: phrase = "Partial Content"; break;
    case 207: phrase = "Multi-Status"; break;
    case 208: phrase = "Already Reported"; break;
    case 226: phrase = "IM Used"; break;
    case 300: phrase = "Multiple Choices"; break;
    case 301: phrase = "Moved Permanently"; break;
    case 302: phrase = "Found"; break;
    case 303: phrase = "See Other"; break;
    case 304: phrase = "Not Modified"; break;
    case 305: phrase = "Use Proxy"; break;
    case 307: phrase = "Temporary Redirect"; break;
    case 308: phrase = "Permanent Redirect"; break;
    case 400: phrase = "Bad Request"; break;
    case 401: phrase = "Unauthorized"; break;
    case 402: phrase = "Payment Required"; break;
    case 403: phrase = "Forbidden"; break;
    case 404: phrase = "Not Found"; break;
    case 405: phrase = "Method Not Allowed"; break;
    case 406: phrase = "Not Acceptable"; break;
    case 407: phrase = "Proxy Authentication Required"; break;
    case 408: phrase = "Request Timeout"; break;
    case 409: phrase = "Conflict"; break;
    case 410: phrase = "Gone"; break;
    case 411: phrase = "Length Required"; break;
    case 412: phrase = "Precondition Failed"; break;
    case 413: phrase = "Payload Too Large"; break;
    case 414: phrase = "URI Too Long"; break;
    case 415: phrase = "Unsupported Media Type"; break;
    case 416: phrase = "Range Not Satisfiable"; break;
    case 417: phrase = "Expectation Failed"; break;
    case 418: phrase = "I'm a teapot"; break;
    case 421: phrase = "Misdirected Request"; break;
    case 422: phrase = "Unprocessable Entity"; break;
    case 423: phrase = "Locked"; break;
    case 424: phrase = "Failed Dependency"; break;
    case 425: phrase = "Too Early"; break;
    case 426: phrase = "Upgrade Required"; break;
    case 428: phrase = "Precondition Required"; break;
    case 429: phrase = "Too Many Requests"; break;
    case 431: phrase = "Request Header Fields Too Large"; break;
    case 451: phrase = "Unavailable For Legal Reasons"; break;
    case 500: phrase = "Internal Server Error"; break;
    case 501: phrase = "Not Implemented"; break;
    case 502: phrase = "Bad Gateway"; break;
    case 503: phrase = "Service Unavailable"; break;
    case 504: phrase = "Gateway Timeout"; break;
    case 505: phrase = "HTTP Version Not Supported"; break;
    case 506: phrase = "Variant Also Negotiates"; break;
    case 507: phrase = "Insufficient Storage"; break;
    case 508: phrase = "Loop Detected"; break;
    case 510: phrase = "Not Extended"; break;
    case 511: phrase = "Network Authentication Required"; break;
    default: break;
  }
  std::string text = std::to_string(status);
  if (phrase) {
    text += ' ';
    text += phrase;
  }
  return text;
}

void print_console_line(std::string_view line) {
  static std::mutex lock;
  // Held over all three calls, because stdio locks each call by itself and another thread's text
  // could otherwise land between the line and its newline.
  std::lock_guard guard(lock);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  // Without the flush, a line could sit in the buffer when standard output is a pipe or a file.
  std::fflush(stdout);
}

}  // namespace orbanite
