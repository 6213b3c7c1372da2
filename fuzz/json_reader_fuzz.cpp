// Any byte string: the reader gives a value or an error text, never a crash.
// A value read, written and read again is the same value, and writing it
// again gives the same text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "primitives/json/json.h"
#include "primitives/records/transaction.h"
#include "primitives/records/wallet_records.h"

namespace {

// The members cover text, unsigned and signed integers, an optional list of texts and a free-form
// value, so one input can drive the record decoder through several kinds of member.
struct Probe {
  std::string name;
  std::uint64_t amount = 0;
  std::optional<std::vector<std::string>> list;
  std::int64_t stamp = 0;
  orbanite::json::Value extra;
};

// Aborting is what makes libFuzzer count the input as a crash and keep it, so only its size is
// printed here.
[[noreturn]] void mismatch(const char* what, std::string_view input) {
  std::fprintf(stderr, "%s for input of %zu bytes\n", what, input.size());
  std::abort();
}

bool ends_with_position(const std::string& error) {
  std::size_t at = error.rfind(" at line ");
  return at != std::string::npos && error.find(" column ", at) != std::string::npos;
}

}  // namespace

namespace orbanite::json {
// This specialisation must stand in the namespace of its template and ahead of the first decode of
// a Probe below.
template <>
struct RecordTraits<Probe> {
  static constexpr std::string_view name = "Probe";
  static constexpr auto members = std::tuple{member("name", &Probe::name), member("amount", &Probe::amount),
                                             member("list", &Probe::list), member("stamp", &Probe::stamp),
                                             member("extra", &Probe::extra)};
};
}  // namespace orbanite::json

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto first = orbanite::json::parse(input);
  if (first.ok()) {
    std::string written = orbanite::json::to_text(*first);
    auto second = orbanite::json::parse(written);
    if (!second.ok()) mismatch("written text does not read back", input);
    if (!(*second == *first)) mismatch("value changed through its text", input);
    // Compared as text as well, because two values can be equal and still be written differently.
    if (orbanite::json::to_text(*second) != written) mismatch("text changed on a second write", input);
    // Either outcome is fine, since valid JSON need not have the shape of a Probe; the call only
    // has to return.
    auto through_value = orbanite::json::decode_value<Probe>(*first);
    (void)through_value;
  } else if (!ends_with_position(first.error())) {
    mismatch("error without position", input);
  }
  auto direct = orbanite::json::decode<Probe>(input);
  if (!direct.ok() && !ends_with_position(direct.error())) mismatch("record error without position", input);
  if (direct.ok()) {
    // Probe has no equality operator, so only the second read's success is checked, not its
    // members.
    auto again = orbanite::json::decode<Probe>(orbanite::json::encode(*direct));
    if (!again.ok()) mismatch("written record does not read back", input);
  }
  // The chain records: whatever reads, from the text or through a generic
  // value, is written back to a text that reads to the same record.
  auto transaction = orbanite::Transaction::from_json(input);
  if (transaction.ok()) {
    auto again = orbanite::Transaction::from_json(transaction->to_json());
    if (!again.ok() || !(*again == *transaction)) mismatch("written transaction does not read back", input);
  }
  if (first.ok()) {
    auto from_value = orbanite::Transaction::from_json_value(*first);
    if (from_value.ok()) {
      auto again = orbanite::Transaction::from_json(from_value->to_json());
      if (!again.ok() || !(*again == *from_value)) mismatch("transaction from a value does not read back", input);
    }
  }
  auto orders = orbanite::read_order_list(input);
  if (!orders.ok() && !ends_with_position(orders.error())) mismatch("order list error without position", input);
  auto list = orbanite::json::read_json_array(input);
  // Both readers must agree in both directions: for "{}" the first succeeds without an array and
  // for "[1" it fails, so the array reader must refuse both. The short circuit keeps is_array()
  // off a failed result.
  if (list.ok() != (first.ok() && first->is_array())) mismatch("array reader disagrees with the reader", input);
  return 0;
}
