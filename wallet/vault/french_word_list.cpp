/*
 * Splits the embedded text into two tables, one in list order for going from position to word and
 * one sorted by bytes for going back. Both lookups go through tables(), whose first call builds
 * and checks them, so a malformed list stops at a require instead of yielding wrong positions
 * later. The words are views into the embedded text, not copies.
 */
#include "wallet/vault/french_word_list.h"

#include <algorithm>
#include <array>
#include <utility>

#include "primitives/precondition.h"

namespace orbanite::vault {
namespace detail {
// Generated at configure time from assets/data/bip39-french.txt.
extern const unsigned char kBip39FrenchListText[];
extern const std::size_t kBip39FrenchListSize;
}  // namespace detail

namespace {

// Constant tables split out of the embedded text once, on first use.
struct WordTables {
  std::array<std::string_view, kBip39ListWords> words{};
  std::array<std::pair<std::string_view, std::uint16_t>, kBip39ListWords> by_bytes{};

  WordTables() {
    const std::string_view text(reinterpret_cast<const char*>(detail::kBip39FrenchListText),
                                detail::kBip39FrenchListSize);
    std::size_t count = 0;
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      std::string_view word = text.substr(start, end - start);
      if (!word.empty() && word.back() == '\r') word.remove_suffix(1);
      // Checked before the writes below, so a 2049th line cannot run past the arrays. A blank line
      // fails too.
      require(count < kBip39ListWords && !word.empty(), "malformed BIP39 word list");
      words[count] = word;
      by_bytes[count] = {word, static_cast<std::uint16_t>(count)};
      ++count;
      start = end + 1;
    }
    require(count == kBip39ListWords, "BIP39 word list is not 2048 words");
    // Pairs order by word first, which puts repeated words side by side for the next loop.
    std::sort(by_bytes.begin(), by_bytes.end());
    for (std::size_t i = 1; i < by_bytes.size(); ++i) {
      require(by_bytes[i - 1].first != by_bytes[i].first, "BIP39 word list repeats a word");
    }
  }
};

const WordTables& tables() {
  static const WordTables instance;
  return instance;
}

}  // namespace

std::span<const std::string_view> french_word_list() { return tables().words; }

std::optional<std::uint16_t> french_word_index(std::string_view nfkd_word) {
  const auto& sorted = tables().by_bytes;
  // Compares raw bytes without normalising: "é" as one code point misses the listed "e" plus
  // combining accent.
  const auto it = std::lower_bound(sorted.begin(), sorted.end(), nfkd_word,
                                   [](const auto& entry, std::string_view word) { return entry.first < word; });
  if (it == sorted.end() || it->first != nfkd_word) return std::nullopt;
  return it->second;
}

}  // namespace orbanite::vault
