// Strict UTF-8 decoding: no overlong forms, no surrogates, nothing above
// U+10FFFF. For texts that must be checked one code point at a time (names,
// decrypted plaintexts); the JSON reader keeps its own fast path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orbanite {

// Decodes the sequence at `i` into `code_point` and moves `i` past it; false
// (leaving both alone) on a malformed, truncated, overlong or surrogate sequence.
bool utf8_next_code_point(std::string_view text, std::size_t& i, std::uint32_t& code_point);

bool is_valid_utf8(std::string_view text);

}  // namespace orbanite
