// Payment codes: "orba://{address}" or "bitcoin:{address}", with
// "?amount={typed text}" when the typed amount is a number above 0. Plain
// text: no spaces added, no percent-encoding, no other parameter.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "primitives/common/amount.h"
#include "primitives/common/result.h"

namespace orbanite::app {

enum class PaymentAsset { kOrba, kBtc };

// The typed amount read as a 64-bit float, the whole text and nothing else
// (no trimming, '.' as separator in every locale); "+", "inf" and "nan" are
// numbers as the float syntax has them. Empty when it is not a number.
std::optional<double> parse_typed_amount(std::string_view text);

// A typed float of ORBA in flames when it is finite and worth at least one
// flame; `refusal` otherwise, or the amount reader's own text beyond 2^64 - 1
// flames.
Result<Amount> flames_above_zero(double typed, std::string_view refusal);

struct PaymentUri {
  PaymentAsset asset = PaymentAsset::kOrba;
  std::string address;
  std::string amount;  // the typed text; empty: no amount part

  // The code as written into a QR code.
  std::string text() const;

  // Reads a scanned code back as the send screen does: the asset from the
  // leading scheme, every scheme text removed, the address before the first
  // '?', and the amount after it when that part starts with "amount=" (every
  // "amount=" removed). Empty when the text is not a payment code (it starts
  // with neither scheme). `has_query` tells whether a '?' was found: without
  // one the send screen empties its amount, with one that does not start
  // with "amount=" it keeps it.
  struct Scanned {
    PaymentAsset asset = PaymentAsset::kOrba;
    std::string address;
    std::optional<std::string> amount;
    bool has_query = false;
  };
  static std::optional<Scanned> parse(std::string_view code);
};

// The asset of a code held by the receive panel: BTC when it is longer than
// 7 characters and begins with "bitcoin:", else ORBA.
PaymentAsset payment_asset_of(std::string_view code);

// Whether the typed amount goes into the receive panel's code: it parses as
// a number above 0.
bool amount_goes_in_code(std::string_view typed_amount);
// The receive panel's code: `receive_uri`, then "?amount=" and the typed
// amount when it goes into the code.
std::string payment_code_with_amount(std::string_view receive_uri, std::string_view typed_amount);

// "orbanite_payment_qr.png" or "bitcoin_payment_qr.png".
std::string_view payment_qr_file_name(PaymentAsset asset);

// What the receive panel shows of a code: the whole code up to 60
// characters, else its first 25 characters, "..." and its last 25.
std::string shortened_payment_code(std::string_view code);

}  // namespace orbanite::app
