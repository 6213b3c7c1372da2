// The plaintext of an output's aes_vault (and the clear form a marker output
// carries), fields separated by "|", as wallet/chain/output_memo.h reads it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "primitives/common/amount.h"
#include "primitives/common/bytes.h"
#include "primitives/lattice/lattice.h"
#include "wallet/chain/output_memo.h"
#include "wallet/chain/output_open.h"

namespace orbanite::ops {

inline constexpr std::size_t kOutputRandomBytes = 32;

// The value memo. random32 is the output's 32 random bytes and blinding its
// 1,024-word vector (preconditions). The text holds the blinding, so it wipes.
SecretString write_value_memo(Amount amount, ByteView random32, std::span<const std::uint64_t> blinding);

// The memo of an encrypted message or document proof: amount 0, never spent.
SecretString write_message_memo(ByteView random32, std::string_view kind, std::string_view content);

// An unsigned decimal amount text: an optional "+", then digits only, within
// 64 bits. Also the clear amount of a marker output.
inline std::optional<std::uint64_t> read_amount_text(std::string_view text) { return parse_amount_text(text); }

}  // namespace orbanite::ops
