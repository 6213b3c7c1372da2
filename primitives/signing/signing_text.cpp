#include <charconv>
#include <climits>
#include <optional>
#include <tuple>
#include <type_traits>
#include <variant>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "primitives/precondition.h"
#include "primitives/records/json_traits.h"
#include "primitives/signing/signing.h"

namespace orbanite {
namespace {

// Appends the signing forms to a text, handing full chunks to a digest when
// one is given, so a long text need not be held whole.
class SigningTextWriter {
 public:
  // With a null stream the text gathers in out_ until take(). With a stream, out_ only stages it,
  // and flush() must run before the digest is finished. The stream is not owned and must outlive
  // the writer.
  explicit SigningTextWriter(Sha512Stream* stream) : stream_(stream) {}

  void raw(std::string_view piece) {
    out_.append(piece);
    // The check comes after the append, so a chunk may exceed kChunk; the digest does not depend
    // on where the text is cut.
    if (stream_ != nullptr && out_.size() >= kChunk) flush();
  }
  void raw(char c) {
    out_.push_back(c);
    if (stream_ != nullptr && out_.size() >= kChunk) flush();
  }

  void unsigned_number(std::uint64_t value) { number(value); }
  void signed_number(std::int64_t value) { number(value); }

  // Each pass consumes at least one byte: a plain run, one quote or backslash, or one decoded
  // character. For example, the three characters a"b are written as "a\"b", outer quotes included.
  void text(std::string_view value) {
    // U8_NEXT works here with 32-bit signed offsets, so the size must fit before the cast below.
    require(value.size() < static_cast<std::size_t>(INT32_MAX), "text too long for the signing form");
    raw('"');
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(value.data());
    const auto length = static_cast<std::int32_t>(value.size());
    std::int32_t i = 0;
    while (i < length) {
      // Runs of printable ASCII other than the two escaped ones, the bulk of
      // every text (hex), go out whole.
      std::int32_t run = i;
      while (run < length && bytes[run] >= 0x20 && bytes[run] < 0x7f && bytes[run] != '\\' && bytes[run] != '"') ++run;
      if (run > i) {
        raw(value.substr(static_cast<std::size_t>(i), static_cast<std::size_t>(run - i)));
        i = run;
        continue;
      }
      const std::uint8_t b = bytes[i];
      if (b == '\\' || b == '"') {
        raw('\\');
        raw(static_cast<char>(b));
        ++i;
        continue;
      }
      // Control bytes, DEL and everything beyond ASCII get here. U8_NEXT moves i past the
      // character, so begin to i spans its own bytes, which can be copied without encoding it
      // again.
      const std::int32_t begin = i;
      UChar32 c;
      U8_NEXT(bytes, i, length, c);
      // A negative c marks an ill-formed sequence. It yields the same bytes as a genuine U+FFFD in
      // the input.
      if (c < 0) {
        character(0xFFFD, std::nullopt);
      } else {
        character(c, value.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(i - begin)));
      }
    }
    raw('"');
  }

  // "Name { " member ": " form ", " ... " }": member() comes before each
  // member's form, which may itself be a record.
  void record_open(std::string_view name) {
    raw(name);
    raw(" { ");
    first_member_ = true;
  }
  void member(std::string_view name) {
    if (!first_member_) raw(", ");
    first_member_ = false;
    raw(name);
    raw(": ");
  }
  void record_close() {
    raw(" }");
    // One flag serves nested records: the enclosing record already has a member by now, so false
    // is right for it even if the inner record wrote none.
    first_member_ = false;
  }

  // No items give [], two give [a, b]. TransactionSigningHasher reproduces this form piece by
  // piece.
  template <typename Item, typename WriteItem>
  void list(const std::vector<Item>& items, WriteItem write_item) {
    raw('[');
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i > 0) raw(", ");
      write_item(items[i]);
    }
    raw(']');
  }

  // Does nothing without a stream, so the whole text stays in out_ for take().
  void flush() {
    if (stream_ != nullptr && !out_.empty()) {
      stream_->update(as_bytes(out_));
      out_.clear();
    }
  }
  // Meant as the last call on a writer without a stream; with one, it would return just the part
  // not yet flushed.
  std::string take() { return std::move(out_); }

 private:
  static constexpr std::size_t kChunk = 16 * 1024;

  template <typename Number>
  void number(Number value) {
    // A 64-bit value takes at most 20 characters, sign included, so to_chars has room and error
    // needs no check.
    char digits[24];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    raw(std::string_view(digits, static_cast<std::size_t>(end - digits)));
  }

  // The answers come from ICU's character data and decide signed bytes: a code point which that
  // data holds as unassigned is written as an escape, an assigned letter as itself.
  static bool escaped_by_property(UChar32 c) {
    if (u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND)) return true;
    switch (u_charType(c)) {
      case U_CONTROL_CHAR:
      case U_FORMAT_CHAR:
      case U_SURROGATE:
      case U_PRIVATE_USE_CHAR:
      case U_UNASSIGNED:
      case U_LINE_SEPARATOR:
      case U_PARAGRAPH_SEPARATOR:
        return true;
      case U_SPACE_SEPARATOR:
        // The plain space already went out in text()'s ASCII run; others, such as U+00A0, are
        // escaped.
        return c != 0x20;
      default:
        return false;
    }
  }

  // One non-ASCII-printable character; utf8 is its own encoding (
  // nullopt for the replacement of an ill-formed sequence).
  void character(UChar32 c, std::optional<std::string_view> utf8) {
    switch (c) {
      case '\t': raw("\\t"); return;
      case '\r': raw("\\r"); return;
      case '\n': raw("\\n"); return;
      case 0: raw("\\0"); return;
      default: break;
    }
    if (escaped_by_property(c)) {
      char digits[16];
      const auto [end, error] = std::to_chars(digits, digits + sizeof digits, static_cast<std::uint32_t>(c), 16);
      raw("\\u{");
      raw(std::string_view(digits, static_cast<std::size_t>(end - digits)));
      raw('}');
      return;
    }
    if (utf8) {
      raw(*utf8);
    } else {
      raw("\xEF\xBF\xBD");  // U+FFFD
    }
  }

  Sha512Stream* stream_;
  std::string out_;
  bool first_member_ = false;
};

template <typename T>
inline constexpr bool kIsList = false;
template <typename Item>
inline constexpr bool kIsList<std::vector<Item>> = true;

// A record's signing form follows the member table its JSON form uses
// (records/json_traits.h), so a field added to a record is signed as well;
// a field of a type with no signing form stops the build here.
template <typename T>
void write_form(SigningTextWriter& w, const T& value) {
  if constexpr (std::is_same_v<T, std::string>) {
    w.text(value);
  } else if constexpr (std::is_same_v<T, std::uint64_t>) {
    w.unsigned_number(value);
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    w.signed_number(value);
  } else if constexpr (kIsList<T>) {
    w.list(value, [&](const auto& item) { write_form(w, item); });
  } else if constexpr (json::RecordType<T>) {
    using Traits = json::RecordTraits<T>;
    if constexpr (std::tuple_size_v<std::remove_cvref_t<decltype(Traits::members)>> == 0) {
      w.raw(Traits::name);  // a kind without fields is written as its bare name
    } else {
      w.record_open(Traits::name);
      std::apply([&](const auto&... members) { ((w.member(members.name), write_form(w, value.*(members.pointer))), ...); },
                 Traits::members);
      w.record_close();
    }
  } else {
    static_assert(sizeof(T) == 0, "this field type has no signing form");
  }
}

void write_kind(SigningTextWriter& w, const TransactionType& kind) {
  std::visit([&](const auto& alternative) { write_form(w, alternative); }, kind.kind());
}

void write_transaction(SigningTextWriter& w, const Transaction& transaction) {
  write_kind(w, transaction.tx_type);
  write_form(w, transaction.outputs);
  w.unsigned_number(transaction.fee);
}

}  // namespace

std::string transaction_signing_text(const Transaction& transaction) {
  SigningTextWriter writer(nullptr);
  write_transaction(writer, transaction);
  return writer.take();
}

// The writer points at the stream beside it, so a State must stay at the address where it was
// built; the hasher holds it through a unique_ptr.
struct TransactionSigningHasher::State {
  Sha512Stream stream;
  SigningTextWriter writer{&stream};
  bool first_output = true;
};

TransactionSigningHasher::TransactionSigningHasher(const TransactionType& kind) : state_(std::make_unique<State>()) {
  write_kind(state_->writer, kind);
  state_->writer.raw('[');
}

// Defined where State is complete, as the unique_ptr needs in order to delete it.
TransactionSigningHasher::~TransactionSigningHasher() = default;

// The pieces a list of outputs is written as: "[", the outputs separated by ", ", "]".
void TransactionSigningHasher::add_output(const TransactionOutput& output) {
  if (!state_->first_output) state_->writer.raw(", ");
  state_->first_output = false;
  write_form(state_->writer, output);
}

// Usable once, hence the rvalue qualifier: it closes the list and ends the stream, so no output
// can follow.
Sha512Digest TransactionSigningHasher::finish(std::uint64_t fee) && {
  state_->writer.raw(']');
  state_->writer.unsigned_number(fee);
  // The tail shorter than a chunk is still in the buffer; without this flush the digest would miss
  // it.
  state_->writer.flush();
  return state_->stream.finish();
}

// Equals SHA-512 of transaction_signing_text, without building that text whole.
Sha512Digest transaction_signing_hash(const Transaction& transaction) {
  TransactionSigningHasher hasher(transaction.tx_type);
  for (const TransactionOutput& output : transaction.outputs) hasher.add_output(output);
  return std::move(hasher).finish(transaction.fee);
}

}  // namespace orbanite
