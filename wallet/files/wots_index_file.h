// "{wallet}.wots": the next WOTS key index not yet used, as plain decimal.
// Losing a write here lets a one-time key be used twice, so a failed save is
// reported, never dropped.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "primitives/common/result.h"

namespace orbanite {

// Reads an index file's text: surrounding whitespace and one leading "+"
// allowed, then ASCII digits only, at most 4294967295.
std::optional<std::uint32_t> parse_wots_index(std::string_view text);

// Writes `index` (digits only, no line end) atomically. The failure text
// says the index was not stored.
Result<void> save_wots_index(std::string_view wallet, std::uint32_t index);

// The larger of `given` and the stored index; `given` alone when there is no
// readable, well-formed file.
std::uint32_t load_wots_index(std::string_view wallet, std::uint32_t given);
// For the interface on the main thread: the current wallet's file.
std::uint32_t load_wots_index(std::uint32_t given);

// The same two for the index shared by every wallet name holding the keys
// `key_set` names (wallet_paths.h): one past the highest index any of them
// handed out.
Result<void> save_key_set_index(std::string_view key_set, std::uint32_t index);
std::uint32_t load_key_set_index(std::string_view key_set, std::uint32_t given);

}  // namespace orbanite
