// The node transport's console lines. Remote text (answer bodies, error
// descriptions naming remote hosts) is made printable and shortened before
// it reaches the terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orbanite {

inline constexpr std::size_t kConsoleExcerptCodePoints = 300;

// Control characters (C0, DEL, C1) and bidirectional overrides removed; cut
// to max_code_points followed by "…" when longer. Expects UTF-8.
std::string console_excerpt(std::string_view text, std::size_t max_code_points = kConsoleExcerptCodePoints);

// "404 Not Found"; the bare number for a code without a standard phrase.
std::string http_status_text(long status);

// One whole line on standard output, not interleaved with other threads' lines.
void print_console_line(std::string_view line);

}  // namespace orbanite
