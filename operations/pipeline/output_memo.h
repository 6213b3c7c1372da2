// The plaintext of an output's aes_vault (and the clear form a marker output
// carries), fields separated by "|":
//   value output  "{amount}|{64 hex digits of the output's random bytes}|{blinding as a JSON array of 1,024 words}"
//   memo output   "0|{random hex}|{MSG or POE}:{content}"
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "primitives/common/amount.h"
#include "primitives/common/bytes.h"
#include "primitives/lattice/lattice.h"
#include "wallet/chain/output_open.h"

namespace orbanite::ops {

inline constexpr std::size_t kOutputRandomBytes = 32;

// What a payload is worth to the wallet: an amount above 0 and the blinding
// vector the build spends it with (1,024 words).
struct OutputMemo {
  Amount amount;
  lattice::LweVector blinding;
};

// The value memo. random32 is the output's 32 random bytes and blinding its
// 1,024-word vector (preconditions). The text holds the blinding, so it wipes.
SecretString write_value_memo(Amount amount, ByteView random32, std::span<const std::uint64_t> blinding);

// The memo of an encrypted message or document proof: amount 0, never spent.
SecretString write_message_memo(ByteView random32, std::string_view kind, std::string_view content);

// An unsigned decimal amount text: an optional "+", then digits only, within
// 64 bits. Also the clear amount of a marker output.
inline std::optional<std::uint64_t> read_amount_text(std::string_view text) { return parse_amount_text(text); }

// The spendable value of a payload, or nothing when it is not spendable:
// - fewer than two fields, or a first field that is not an amount text or is 0;
// - exactly three fields whose third is a JSON array of unsigned words but of
//   other than 1,024 of them: the build could not balance it, so the coin is
//   left unselected rather than failing the build.
// Otherwise the blinding is the third field when there are exactly three and
// it reads as a JSON array of unsigned words, else 1,024 zero words.
std::optional<OutputMemo> read_output_memo(std::string_view payload);

}  // namespace orbanite::ops
