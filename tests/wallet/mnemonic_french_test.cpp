/*
 * Checks the French recovery phrase in both directions, from entropy to words and back, along with
 * the word list beneath it. The list holds its accented words decomposed, while the vector file is
 * in composed form (NFC). Text therefore has to pass through normalize_text before it is parsed or
 * compared. The refusal test starts from one valid phrase and damages it in one way at a time.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "primitives/common/encoding.h"
#include "tests/support/vectors.h"
#include "wallet/vault/bip39.h"
#include "wallet/vault/french_word_list.h"
#include "wallet/vault/phrase_text.h"

namespace orbanite::vault {
namespace {

// Keeps empty words: a double or trailing space yields an empty string, and so does empty text.
// For "a b" the starts are 0 and 2, then 4 exceeds the size 3 and the loop ends.
std::vector<std::string> split_words(std::string_view text) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start <= text.size()) {
    // find returns npos after the last space; the minimum turns that into the end of the text.
    const std::size_t end = std::min(text.find(' ', start), text.size());
    words.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

std::string join_words(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& word : words) out += (out.empty() ? "" : " ") + word;
  return out;
}

TEST(FrenchWordList, IsTheCompiledListInOrderAndDecomposed) {
  const auto words = french_word_list();
  // Each word stands for 11 bits, hence 2048 entries.
  ASSERT_EQ(words.size(), 2048u);
  EXPECT_EQ(words.front(), "abaisser");
  EXPECT_EQ(words.back(), "zoologie");
  for (std::size_t i = 0; i < words.size(); ++i) {
    // Also proves that the words are distinct, since a repeated word could not return both of its
    // positions.
    ASSERT_EQ(french_word_index(words[i]), i) << words[i];
  }
  // The list holds "élève" decomposed: the composed spelling is not found.
  EXPECT_TRUE(french_word_index("e\xCC\x81le\xCC\x80ve"));
  EXPECT_FALSE(french_word_index("\xC3\xA9l\xC3\xA8ve"));
  EXPECT_FALSE(french_word_index(""));
  // The lookup is exact and does not trim.
  EXPECT_FALSE(french_word_index("abandon "));
}

TEST(FrenchMnemonic, PublishedEntropiesBothWays) {
  const auto vectors = nlohmann::json::parse(testing::read_vector_file("bip39-french-24-words.json"));
  // With no vectors the loop would pass without checking anything.
  ASSERT_FALSE(vectors.empty());
  for (const auto& entry : vectors) {
    const std::string entropy_hex = entry["entropy_hex"];
    const std::string nfc = entry["mnemonic_nfc"];
    SCOPED_TRACE(entropy_hex);
    const Bytes entropy = hex_decode(entropy_hex).value();

    const SecretString words = mnemonic_from_entropy(entropy);
    EXPECT_EQ(normalize_text(words.view(), NormalForm::kNfc).str(), nfc);

    const SecretString decomposed = normalize_text(nfc, NormalForm::kNfkd);
    const auto back = entropy_from_mnemonic(decomposed.view());
    ASSERT_TRUE(back);
    EXPECT_EQ(hex_encode(*back), entropy_hex);
    // Parsing takes the list's own (decomposed) spelling only.
    if (decomposed.str() != nfc) {
      EXPECT_FALSE(entropy_from_mnemonic(nfc));
    }
  }
}

TEST(FrenchMnemonic, RefusesWrongCountsWordsAndChecksums) {
  const auto vectors = nlohmann::json::parse(testing::read_vector_file("bip39-french-24-words.json"));
  const SecretString valid = normalize_text(vectors.at(0)["mnemonic_nfc"].get<std::string>(), NormalForm::kNfkd);
  const std::vector<std::string> words = split_words(valid.view());
  // 24 words carry 264 bits: 256 of entropy and 8 of checksum.
  ASSERT_EQ(words.size(), 24u);
  const auto list = french_word_list();

  // The low bit of the last word is a checksum bit: flipping it always breaks the checksum.
  std::vector<std::string> wrong_checksum = words;
  // The exclusive or swaps neighbours, 6 with 7 for example, so the index stays inside the list
  // and only the checksum is wrong.
  wrong_checksum.back() = std::string(list[*french_word_index(words.back()) ^ 1]);
  std::vector<std::string> unknown_word = words;
  unknown_word[5] = "inconnu";
  std::vector<std::string> short_phrase(words.begin(), words.end() - 1);
  std::vector<std::string> long_phrase = words;
  long_phrase.push_back(words.front());

  // The double-space case inserts at the first space of the valid phrase, a position that is the
  // same in the rejoined text.
  const std::vector<std::pair<const char*, std::string>> refused = {
      {"checksum", join_words(wrong_checksum)},
      {"unknown word", join_words(unknown_word)},
      {"23 words", join_words(short_phrase)},
      {"25 words", join_words(long_phrase)},
      {"empty", ""},
      {"double space", join_words(words).insert(valid.str().find(' '), " ")},
      {"trailing space", join_words(words) + " "},
  };
  // Splitting and joining alone must leave the phrase valid, otherwise the refusals below could
  // have that as their cause.
  ASSERT_TRUE(entropy_from_mnemonic(join_words(words)));
  for (const auto& [name, text] : refused) {
    EXPECT_FALSE(entropy_from_mnemonic(text)) << name;
  }
}

}  // namespace
}  // namespace orbanite::vault
