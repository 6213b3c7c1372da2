/*
 * Turns a body's bytes into UTF-8 text according to the charset its content type declares. UTF-8,
 * an undeclared charset and a name ICU cannot open go through utf8_lossy; the rest is converted by
 * a pair of ICU converters. Both routes put U+FFFD in place of malformed input, so decoding has no
 * failure result.
 */
#include "wallet/net/body_text.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <array>
#include <cctype>
#include <memory>

#include "primitives/common/text.h"

namespace orbanite {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

std::string lower(std::string_view text) {
  std::string out(text);
  // tolower is undefined for negative values, which a plain char above 0x7F may be.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The optional white space around a header's parameters: spaces and tabs only.
std::string_view trim(std::string_view text) { return trim_characters(text, " \t"); }

// Length of the well-formed sequence at the start of text, 0 when malformed.
// With max_subpart set to the length of the malformed prefix to replace.
std::size_t utf8_sequence(std::string_view text, std::size_t& max_subpart) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // Needs a non-empty text; the callers stop before the end.
  const unsigned char lead = byte(0);
  max_subpart = 1;
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  // Bounds for the second byte, narrowed below for four leads: E0 and F0 exclude overlong forms,
  // ED the surrogates, F4 what lies above U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= text.size()) return 0;
    const unsigned char next = byte(i);
    const unsigned char lo = i == 1 ? low : 0x80;
    const unsigned char hi = i == 1 ? high : 0xBF;
    if (next < lo || next > hi) return 0;
    // Grows with each good byte: E2 82 41 fails at 41 with a subpart of 2, so one U+FFFD replaces
    // E2 82 and the "A" is read afresh.
    max_subpart = i + 1;
  }
  return length;
}

// Every illegal or unmappable input sequence becomes one U+FFFD.
void replace_with_fffd(const void*, UConverterToUnicodeArgs* args, const char*, int32_t, UConverterCallbackReason reason,
                       UErrorCode* status) {
  // Larger reasons announce a reset, close or clone of the converter, with no input to replace.
  if (reason > UCNV_IRREGULAR) return;
  static const UChar kReplacementUnit[] = {0xFFFD};
  *status = U_ZERO_ERROR;
  // Needs the status cleared just above: ICU calls do nothing on a failing status, and an error
  // left standing would end the conversion.
  ucnv_cbToUWriteUChars(args, kReplacementUnit, 1, 0, status);
}

struct ConverterClose {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};

}  // namespace

std::string declared_charset(std::string_view content_type) {
  std::size_t at = content_type.find(';');
  while (at != std::string_view::npos) {
    std::string_view rest = content_type.substr(at + 1);
    const std::size_t next = rest.find(';');
    // For the last parameter `next` is npos, and substr then takes the rest.
    std::string_view parameter = trim(rest.substr(0, next));
    const std::size_t equals = parameter.find('=');
    if (equals != std::string_view::npos && lower(trim(parameter.substr(0, equals))) == "charset") {
      std::string_view value = trim(parameter.substr(equals + 1));
      // The size test keeps a lone quote from counting as both the opening and the closing one.
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
      return lower(value);
    }
    // `next` counts from `rest`, which starts at at + 1. In "a/b; x=1; charset=Latin1" the first
    // ";" is at 3 and `next` is 4, giving 8, the second ";".
    at = next == std::string_view::npos ? next : at + 1 + next;
  }
  return {};
}

std::string utf8_lossy(std::string text) {
  std::size_t subpart = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t length = utf8_sequence(std::string_view(text).substr(at), subpart);
    // Stops at the first malformed byte; text without one is returned as it came, with no second
    // string built.
    if (length == 0) break;
    at += length;
  }
  if (at == text.size()) return text;

  std::string out(text, 0, at);
  while (at < text.size()) {
    const std::size_t length = utf8_sequence(std::string_view(text).substr(at), subpart);
    if (length == 0) {
      out += kReplacement;
      // At least 1 even for a stray byte, so the loop always moves on.
      at += subpart;
    } else {
      out.append(text, at, length);
      at += length;
    }
  }
  return out;
}

std::string decode_body_text(std::string body, std::string_view content_type) {
  const std::string charset = declared_charset(content_type);
  if (charset.empty() || charset == "utf-8" || charset == "utf8") return utf8_lossy(std::move(body));

  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, ConverterClose> source(ucnv_open(charset.c_str(), &status));
  if (U_FAILURE(status) || !source) return utf8_lossy(std::move(body));
  // Malformed input becomes U+FFFD rather than the code page's own substitute.
  ucnv_setToUCallBack(source.get(), replace_with_fffd, nullptr, nullptr, nullptr, &status);
  std::unique_ptr<UConverter, ConverterClose> utf8(ucnv_open("UTF-8", &status));
  // Also catches a failure to set the callback, since ucnv_open leaves a failing status as it is.
  if (U_FAILURE(status) || !utf8) return utf8_lossy(std::move(body));

  // Converted straight into the output through small buffers, so a large
  // answer costs its own size and the text's, not a UTF-16 copy of both.
  std::string out;
  out.reserve(body.size());
  std::array<UChar, 4096> pivot;
  // These two pointers live across the rounds: when `chunk` fills up, text already converted to
  // UTF-16 may still wait in the pivot.
  UChar* pivot_source = pivot.data();
  UChar* pivot_target = pivot.data();
  std::array<char, 16384> chunk;
  const char* next = body.data();
  const char* const end = body.data() + body.size();
  bool reset = true;
  for (;;) {
    char* target = chunk.data();
    status = U_ZERO_ERROR;
    // The whole body is on offer in each call, so flush is true and a sequence cut off at the end
    // is treated as malformed.
    ucnv_convertEx(utf8.get(), source.get(), &target, chunk.data() + chunk.size(), &next, end, pivot.data(),
                   &pivot_source, &pivot_target, pivot.data() + pivot.size(), reset, true, &status);
    // Another reset would discard the converters' state and the text waiting in the pivot.
    reset = false;
    out.append(chunk.data(), static_cast<std::size_t>(target - chunk.data()));
    // The chunk is full, not the input finished; `next` and the pivot pointers mark where to
    // resume.
    if (status == U_BUFFER_OVERFLOW_ERROR) continue;
    // `body` was only read so far, so the fallback can start over from it and the partial output
    // is dropped.
    if (U_FAILURE(status)) return utf8_lossy(std::move(body));
    return out;
  }
}

}  // namespace orbanite
