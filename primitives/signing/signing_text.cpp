/*
 * Writes a transaction's signing text, either whole as a string or streamed into SHA-512.
 * SigningTextWriter supplies the grammar of quoted texts, numbers, records and lists; KindWriter
 * and the write functions walk the records with it. transaction_signing_text collects everything
 * in the writer's buffer, while TransactionSigningHasher keeps a writer and its stream between
 * calls: the kind at construction, then the outputs, then the fee. Both use the same record
 * writers, but the hasher writes the brackets and commas around the outputs itself, so these must
 * stay equal to what list() writes.
 */
#include <charconv>
#include <climits>
#include <optional>
#include <variant>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "primitives/precondition.h"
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

void write_commitment(SigningTextWriter& w, const LWECommitment& commitment) {
  w.record_open("LWECommitment");
  w.member("t_vector");
  // The words are bare decimals: 1 and 2 give LWECommitment { t_vector: [1, 2] }.
  w.list(commitment.t_vector, [&](std::uint64_t n) { w.unsigned_number(n); });
  w.record_close();
}

void write_output(SigningTextWriter& w, const TransactionOutput& output) {
  w.record_open("TransactionOutput");
  w.member("stealth_address");
  w.text(output.stealth_address);
  w.member("kyber_capsule");
  w.text(output.kyber_capsule);
  w.member("aes_vault");
  w.text(output.aes_vault);
  w.member("lattice_commitment");
  write_commitment(w, output.lattice_commitment);
  w.record_close();
}

// Shared by a transaction's outputs and an L2Anchor's withdrawals, so both have one form.
void write_outputs(SigningTextWriter& w, const std::vector<TransactionOutput>& outputs) {
  w.list(outputs, [&](const TransactionOutput& output) { write_output(w, output); });
}

void write_swap(SigningTextWriter& w, const SwapContract& swap) {
  w.record_open("SwapContract");
  w.member("buyer_orba_address");
  w.text(swap.buyer_orba_address);
  w.member("buyer_btc_address");
  w.text(swap.buyer_btc_address);
  w.member("buyer_btc_pubkey");
  w.text(swap.buyer_btc_pubkey);
  w.member("seller_orba_address");
  w.text(swap.seller_orba_address);
  w.member("seller_btc_address");
  w.text(swap.seller_btc_address);
  w.member("seller_btc_pubkey");
  w.text(swap.seller_btc_pubkey);
  w.member("orba_amount_flames");
  w.unsigned_number(swap.orba_amount_flames);
  w.member("btc_amount_sats");
  w.unsigned_number(swap.btc_amount_sats);
  w.member("htlc_hash");
  w.text(swap.htlc_hash);
  w.record_close();
}

// Visitor with one overload per kind and no generic fallback, so a kind added to the variant fails
// to compile until it has a form here. The names and member order are signed text: changing either
// changes the digest. An HTLCLock with hash ab and timeout 9 reads HTLCLock { hash: "ab",
// timeout_block: 9 }; kinds without members are the bare name, without braces.
struct KindWriter {
  SigningTextWriter& w;

  void operator()(const Coinbase&) const { w.raw("Coinbase"); }
  void operator()(const MicroCoinbase&) const { w.raw("MicroCoinbase"); }
  void operator()(const Standard&) const { w.raw("Standard"); }
  void operator()(const HTLCLock& kind) const {
    w.record_open("HTLCLock");
    w.member("hash");
    w.text(kind.hash);
    w.member("timeout_block");
    w.unsigned_number(kind.timeout_block);
    w.record_close();
  }
  void operator()(const HTLCClaim& kind) const {
    w.record_open("HTLCClaim");
    w.member("secret");
    w.text(kind.secret);
    w.record_close();
  }
  void operator()(const HTLCRefund& kind) const {
    w.record_open("HTLCRefund");
    w.member("hash");
    w.text(kind.hash);
    w.record_close();
  }
  void operator()(const DexSettlement& kind) const {
    w.record_open("DexSettlement");
    w.member("clearing_price_sats");
    w.unsigned_number(kind.clearing_price_sats);
    w.member("total_volume_flames");
    w.unsigned_number(kind.total_volume_flames);
    w.member("swaps");
    w.list(kind.swaps, [&](const SwapContract& swap) { write_swap(w, swap); });
    w.record_close();
  }
  void operator()(const HTLCLottery& kind) const {
    w.record_open("HTLCLottery");
    w.member("target_block");
    w.unsigned_number(kind.target_block);
    w.member("player_pubkey");
    w.text(kind.player_pubkey);
    w.record_close();
  }
  void operator()(const LotteryPayout& kind) const {
    w.record_open("LotteryPayout");
    w.member("target_block");
    w.unsigned_number(kind.target_block);
    w.member("winner_pubkey");
    w.text(kind.winner_pubkey);
    w.record_close();
  }
  void operator()(const MiningShare& kind) const {
    w.record_open("MiningShare");
    w.member("miner_address");
    w.text(kind.miner_address);
    w.member("nonce");
    w.unsigned_number(kind.nonce);
    w.member("hash");
    w.text(kind.hash);
    w.member("timestamp");
    // The one signed member: -5 keeps its minus sign, where unsigned_number would write
    // 18446744073709551611.
    w.signed_number(kind.timestamp);
    w.record_close();
  }
  void operator()(const L2Stake& kind) const {
    w.record_open("L2Stake");
    w.member("l2_name");
    w.text(kind.l2_name);
    w.member("sequencer_pubkey");
    w.text(kind.sequencer_pubkey);
    w.record_close();
  }
  void operator()(const L2Unstake& kind) const {
    w.record_open("L2Unstake");
    w.member("l2_name");
    w.text(kind.l2_name);
    w.record_close();
  }
  void operator()(const L2Anchor& kind) const {
    w.record_open("L2Anchor");
    w.member("l2_name");
    w.text(kind.l2_name);
    w.member("state_root");
    w.text(kind.state_root);
    w.member("sequencer_signature");
    w.text(kind.sequencer_signature);
    w.member("withdrawals");
    write_outputs(w, kind.withdrawals);
    w.record_close();
  }
  void operator()(const L2BridgeLock& kind) const {
    w.record_open("L2BridgeLock");
    w.member("l2_target_name");
    w.text(kind.l2_target_name);
    w.member("l2_receiver_pubkey");
    w.text(kind.l2_receiver_pubkey);
    w.record_close();
  }
};

// The three parts follow each other directly: a Standard transaction without outputs and with fee
// 12 reads Standard[]12.
void write_transaction(SigningTextWriter& w, const Transaction& transaction) {
  std::visit(KindWriter{w}, transaction.tx_type.kind());
  write_outputs(w, transaction.outputs);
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
  std::visit(KindWriter{state_->writer}, kind.kind());
  // Opening the list here means that a transaction without outputs still gets its [].
  state_->writer.raw('[');
}

// Defined where State is complete, as the unique_ptr needs in order to delete it.
TransactionSigningHasher::~TransactionSigningHasher() = default;

// The pieces write_outputs writes: "[", the outputs separated by ", ", "]".
void TransactionSigningHasher::add_output(const TransactionOutput& output) {
  // Outputs must arrive in the transaction's order, since text already hashed cannot be
  // rearranged.
  if (!state_->first_output) state_->writer.raw(", ");
  state_->first_output = false;
  write_output(state_->writer, output);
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
