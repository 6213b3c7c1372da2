/*
 * Checks seed phrases as a user might type them: 48 French words made of two 24-word halves.
 * Vectors read from a JSON file are joined into one canonical phrase. The tests distort that
 * phrase, pass it to check_seed_phrase, and compare either the stored text or the French error
 * message. The generator new_seed_phrase is then held to the same check.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/vectors.h"
#include "wallet/vault/seed_phrase.h"

namespace orbanite::vault {
namespace {

const char* const kFirstHalfInvalid = "La première moitié (1-24) est invalide ou contient un mot inconnu.";
const char* const kSecondHalfInvalid = "La deuxième moitié (25-48) est invalide ou contient un mot inconnu.";

// The search resumes after the inserted text, so a replacement that contains the pattern, such as
// "a" becoming "a" plus a zero-width space, still ends. The pattern must not be empty, since an
// empty one matches at every position. A pattern that is absent leaves the text unchanged without
// notice.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Bytes outside a-z pass through, so multi-byte UTF-8 letters stay intact but also stay lowercase.
// That is why the capitals case swaps the two bytes of é for those of É itself.
std::string ascii_upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

class SeedPhraseCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto vectors = nlohmann::json::parse(testing::read_vector_file("bip39-french-24-words.json"));
    first_ = vectors.at(0)["mnemonic_nfc"];
    second_ = vectors.at(1)["mnemonic_nfc"];
    third_ = vectors.at(2)["mnemonic_nfc"];
    canonical_ = first_ + " " + second_;
  }
  std::string first_, second_, third_, canonical_;
};

TEST_F(SeedPhraseCheck, AcceptsTypingVariantsAndStoresTheCanonicalForm) {
  const std::string nbsp = "\xC2\xA0";
  const std::string zero_width = "\xE2\x80\x8B";
  const std::string ltr = "\xE2\x80\x8E";
  const std::string rtl = "\xE2\x80\x8F";
  // In the line-break case all spaces become tabs first, then the tab before the second half's
  // first four bytes becomes CR LF, so the halves end up on separate lines.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"as stored", canonical_},
      {"capitals, accented ones too", replace_all(ascii_upper(canonical_), "\xC3\xA9", "\xC3\x89")},
      {"repeated spaces, leading and trailing whitespace", "  \t" + replace_all(canonical_, " ", "   ") + " \n"},
      {"tabs and line breaks", replace_all(replace_all(canonical_, " ", "\t"), "\t" + second_.substr(0, 4), "\r\n" + second_.substr(0, 4))},
      {"no-break spaces", replace_all(canonical_, " ", nbsp)},
      {"zero-width spaces and direction marks inside words",
       zero_width + replace_all(replace_all(canonical_, "a", "a" + zero_width), "e", ltr + "e" + rtl)},
      {"accents decomposed", replace_all(replace_all(canonical_, "\xC3\xA9", "e\xCC\x81"), "\xC3\xA8", "e\xCC\x80")},
      {"other Unicode spaces", replace_all(canonical_, " ", "\xE2\x80\x83\xE3\x80\x80")},
  };
  for (const auto& [name, typed] : cases) {
    const auto checked = check_seed_phrase(typed);
    // Stops the test here on a refusal, because the next line reads the value that a failed result
    // does not hold.
    ASSERT_TRUE(checked.ok()) << name << ": " << checked.error();
    EXPECT_EQ(checked->str(), canonical_) << name;
  }
}

TEST_F(SeedPhraseCheck, RefusesWithTheTextForWhatIsWrong) {
  // Both edits rely on the vectors holding "laurier" and "voiture"; without them the phrase would
  // stay valid and the refusal below would not come.
  const std::string wrong_first = replace_all(first_, "laurier", "laurie");
  const std::string wrong_second = replace_all(second_, "voiture", "voitures");
  // Cutting at the last space drops one whole word, 48 down to 47.
  const std::string forty_seven = canonical_.substr(0, canonical_.rfind(' '));
  // A wrong count gets the count message even when the words are valid, as with the 24 words of
  // one half. When both halves are wrong, the message names the first.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "La phrase doit contenir exactement 48 mots (Reçu : 0)."},
      {" \t\n", "La phrase doit contenir exactement 48 mots (Reçu : 0)."},
      {forty_seven, "La phrase doit contenir exactement 48 mots (Reçu : 47)."},
      {canonical_ + " abaisser", "La phrase doit contenir exactement 48 mots (Reçu : 49)."},
      {first_, "La phrase doit contenir exactement 48 mots (Reçu : 24)."},
      {wrong_first + " " + second_, kFirstHalfInvalid},
      {first_ + " " + wrong_second, kSecondHalfInvalid},
      {wrong_first + " " + wrong_second, kFirstHalfInvalid},
      // Valid words, but the first half's checksum does not hold.
      {third_.substr(0, third_.rfind(' ')) + " " + first_.substr(first_.rfind(' ') + 1) + " " + second_,
       kFirstHalfInvalid},
      // The full lowercase mapping turns a dotted capital I into "i" and a
      // combining dot, which no word holds.
      {replace_all(canonical_, "imide", "\xC4\xB0mide"), kFirstHalfInvalid},
      // Zero-width joiners are not removed, so they leave a word unknown.
      {replace_all(first_, "avril", "av\xE2\x80\x8Dril") + " " + second_, kFirstHalfInvalid},
  };
  for (const auto& [typed, expected] : cases) {
    const auto checked = check_seed_phrase(typed);
    ASSERT_FALSE(checked.ok()) << typed;
    EXPECT_EQ(checked.error(), expected) << typed;
  }
}

// A word typed with a compatibility form passes as its listed word, and then
// names the same wallet: the stored phrase is the listed spelling.
TEST_F(SeedPhraseCheck, CompatibilityFormsStoreTheListedWord) {
  const std::string listed = third_ + " " + second_;
  // The ligature case needs a word with "fi" in this phrase, or it would replace nothing.
  ASSERT_NE(third_.find("filetage"), std::string::npos);
  // The full-width literal is split before "arbon" because a hex escape takes in all hex digits
  // that follow, and the "a" would become part of \x88.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"fi ligature", replace_all(listed, "fi", "\xEF\xAC\x81")},
      {"full-width letters", replace_all(listed, "charbon", "\xEF\xBD\x83\xEF\xBD\x88" "arbon")},
  };
  for (const auto& [name, typed] : cases) {
    ASSERT_NE(typed, listed) << name;
    const auto checked = check_seed_phrase(typed);
    ASSERT_TRUE(checked.ok()) << name << ": " << checked.error();
    EXPECT_EQ(checked->str(), listed) << name;
  }
}

// Each half carries its own checksum, so exchanging them goes unnoticed and the stored phrase
// keeps the typed order.
TEST_F(SeedPhraseCheck, SwappedHalvesStillPass) {
  const auto swapped = check_seed_phrase(second_ + " " + first_);
  ASSERT_TRUE(swapped.ok());
  EXPECT_EQ(swapped->str(), second_ + " " + first_);
}

TEST(NewSeedPhrase, IsFortyEightCheckedWordsAndFreshEachTime) {
  const SecretString phrase = new_seed_phrase();
  const auto checked = check_seed_phrase(phrase.view());
  ASSERT_TRUE(checked.ok()) << checked.error();
  // Equality shows that a generated phrase is already in canonical form, with nothing left to
  // normalize.
  EXPECT_EQ(checked->str(), phrase.str());
  EXPECT_NE(new_seed_phrase().str(), phrase.str());
}

}  // namespace
}  // namespace orbanite::vault
