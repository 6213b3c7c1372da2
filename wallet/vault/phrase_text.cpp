#include "wallet/vault/phrase_text.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include "primitives/precondition.h"

namespace orbanite::vault {
namespace {

// Clears an ICU string's whole buffer: the phrase is a secret, and ICU keeps
// no wiping strings of its own.
class WipedUnicode {
 public:
  WipedUnicode() = default;
  explicit WipedUnicode(std::string_view utf8)
      : text_(icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())))) {}
  WipedUnicode(const WipedUnicode&) = delete;
  WipedUnicode& operator=(const WipedUnicode&) = delete;
  ~WipedUnicode() { wipe(text_); }

  icu::UnicodeString& get() { return text_; }

  // Grows the buffer once up front, so that appending does not reallocate
  // and free a copy of the phrase unwiped.
  void reserve(int32_t capacity) {
    if (text_.getBuffer(capacity) != nullptr) text_.releaseBuffer(0);
  }

  static void wipe(icu::UnicodeString& text) {
    const int32_t capacity = text.getCapacity();
    char16_t* buffer = text.getBuffer(capacity);
    if (buffer != nullptr) {
      secure_wipe(buffer, static_cast<std::size_t>(capacity) * sizeof(char16_t));
      text.releaseBuffer(0);
    }
  }

 private:
  icu::UnicodeString text_;
};

SecretString to_utf8(const icu::UnicodeString& text) {
  SecretString out;
  // At most three UTF-8 bytes per UTF-16 unit: reserving that means the
  // conversion never reallocates and leaves a copy behind.
  out.mutable_str().reserve(static_cast<std::size_t>(text.length()) * 3);
  text.toUTF8String(out.mutable_str());
  return out;
}

const icu::Normalizer2& normalizer(NormalForm form) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* instance = form == NormalForm::kNfc ? icu::Normalizer2::getNFCInstance(status)
                                                              : icu::Normalizer2::getNFKDInstance(status);
  require(U_SUCCESS(status) && instance != nullptr, "ICU normalizer unavailable");
  return *instance;
}

// No normalization makes a text more than 18 times longer in UTF-16 units
// (U+FDFA gives 18 code points), and no case mapping more than 3 times.
constexpr int32_t kNormalizedGrowth = 18;
constexpr int32_t kLowercaseGrowth = 3;

// The output is given its largest possible size up front: ICU grows a short
// buffer by reallocating and frees the old copy of the phrase unwiped.
void normalize_into(WipedUnicode& source, NormalForm form, WipedUnicode& out) {
  out.reserve(source.get().length() * kNormalizedGrowth + 16);
  UErrorCode status = U_ZERO_ERROR;
  normalizer(form).normalize(source.get(), out.get(), status);
  require(U_SUCCESS(status), "ICU normalization failed");
}

// Lower-cased straight into a buffer of its largest size: the string's own
// toLower reallocates when many letters change, freeing a copy unwiped.
void lowercase_into(WipedUnicode& source, WipedUnicode& out) {
  const icu::UnicodeString& text = source.get();
  const int32_t capacity = text.length() * kLowercaseGrowth + 16;
  char16_t* buffer = out.get().getBuffer(capacity);
  require(buffer != nullptr, "ICU buffer unavailable");
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = u_strToLower(buffer, capacity, text.getBuffer(), text.length(), "", &status);
  out.get().releaseBuffer(U_SUCCESS(status) ? length : 0);
  require(U_SUCCESS(status), "ICU lower-casing failed");
}

}  // namespace

SecretString normalize_text(std::string_view utf8, NormalForm form) {
  WipedUnicode source(utf8);
  WipedUnicode normalized;
  normalize_into(source, form, normalized);
  return to_utf8(normalized.get());
}

PhraseWords clean_typed_phrase(std::string_view typed) {
  WipedUnicode source(typed);
  WipedUnicode cleaned;
  cleaned.reserve(source.get().length() + 16);
  // The characters removed or replaced are all in the BMP, so comparing code
  // units never splits a surrogate pair.
  for (int32_t i = 0; i < source.get().length(); ++i) {
    const char16_t unit = source.get().charAt(i);
    if (unit == u'\u200B' || unit == u'\u200E' || unit == u'\u200F') continue;
    cleaned.get().append(unit == u'\u00A0' ? u' ' : unit);
  }
  WipedUnicode lowered;
  lowercase_into(cleaned, lowered);
  WipedUnicode composed;
  normalize_into(lowered, NormalForm::kNfc, composed);

  WipedUnicode joined;
  joined.reserve(composed.get().length() + 16);
  PhraseWords words;
  bool in_word = false;
  const icu::UnicodeString& text = composed.get();
  for (int32_t i = 0; i < text.length();) {
    const UChar32 c = text.char32At(i);
    const int32_t length = U16_LENGTH(c);
    if (u_isUWhiteSpace(c)) {
      in_word = false;
    } else {
      if (!in_word) {
        if (words.count > 0) joined.get().append(u' ');
        ++words.count;
        in_word = true;
      }
      joined.get().append(text, i, length);
    }
    i += length;
  }
  words.joined = to_utf8(joined.get());
  return words;
}

}  // namespace orbanite::vault
