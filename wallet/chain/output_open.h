// Trial opening of one output for this wallet, and the amount it carries.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "primitives/common/bytes.h"
#include "primitives/records/transaction_output.h"
#include "primitives/records/wallet_records.h"
#include "wallet/chain/block_entry.h"

namespace orbanite {

// The payload sealed to `secret_key` in an output (capsule and vault as hex
// texts): Kyber-768 decapsulation, AES-256-GCM under the shared secret (the
// 12-byte nonce first, no associated data), a UTF-8 plaintext. Nothing when
// any step fails. The cheaper candidate secret is tried first; only a payload
// that opens under it is confirmed with the full decapsulation. Pure and
// thread-safe: the scans call it from many threads at once.
std::optional<std::string> open_sealed_output(std::string_view kyber_capsule, std::string_view aes_vault,
                                              ByteView secret_key);

// The same for a group of outputs, result i for output i. The scans hand the
// outputs over in groups of kTrialGroup, so a KEM test that takes several
// capsules at once fits in here alone.
inline constexpr std::size_t kTrialGroup = 4;
void open_sealed_outputs(std::span<const OutputView* const> outputs, ByteView secret_key,
                         std::span<std::optional<std::string>> results);

// Whether an entry at `position` of its kind is covered by the cache.
bool is_covered(const WalletCache& cache, bool is_l2, std::uint64_t position);

// The output's payload for this wallet. A covered entry only consults
// my_decrypted_payloads (by the kyber_capsule text); any other entry opens the
// output and, unless its position is 0, stores the payload there and raises
// `changed`.
std::optional<std::string> decrypt_output_payload(const OutputView& output, ByteView secret_key,
                                                  std::uint64_t height, bool is_l2, std::uint64_t micro_index,
                                                  WalletCache& cache, bool& changed);
std::optional<std::string> decrypt_output_payload(const TransactionOutput& output, ByteView secret_key,
                                                  std::uint64_t height, bool is_l2, std::uint64_t micro_index,
                                                  WalletCache& cache, bool& changed);

// An amount text: one optional "+", then one or more ASCII digits and nothing
// else, at most 2^64 - 1.
std::optional<std::uint64_t> parse_amount_text(std::string_view text);

// The amount of a payload: its first "|"-separated piece read as an amount
// text; nothing without a "|".
std::optional<std::uint64_t> payload_amount(std::string_view payload);

// output_amount: made once per scan with the key, the cache and the flag.
class OutputAmounts {
 public:
  OutputAmounts(ByteView secret_key, WalletCache& cache, bool& changed)
      : secret_key_(secret_key), cache_(cache), changed_(changed) {}

  std::optional<std::uint64_t> operator()(const OutputView& output, std::uint64_t height, bool is_l2,
                                          std::uint64_t micro_index) const;
  std::optional<std::uint64_t> operator()(const TransactionOutput& output, std::uint64_t height, bool is_l2,
                                          std::uint64_t micro_index) const;

 private:
  ByteView secret_key_;
  WalletCache& cache_;
  bool& changed_;
};

}  // namespace orbanite
