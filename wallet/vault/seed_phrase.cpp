#include "wallet/vault/seed_phrase.h"

#include <optional>
#include <string>

#include "primitives/common/random.h"
#include "wallet/vault/bip39.h"
#include "wallet/vault/phrase_text.h"

namespace orbanite::vault {
namespace {

constexpr std::string_view kFirstHalfInvalid = "La première moitié (1-24) est invalide ou contient un mot inconnu.";
constexpr std::string_view kSecondHalfInvalid = "La deuxième moitié (25-48) est invalide ou contient un mot inconnu.";

std::string word_count_error(std::size_t count) {
  return "La phrase doit contenir exactement 48 mots (Reçu : " + std::to_string(count) + ").";
}

// The half in the list's own spelling, when it is a valid mnemonic.
std::optional<SecretString> checked_half(std::string_view nfc_half) {
  SecretString decomposed = normalize_text(nfc_half, NormalForm::kNfkd);
  if (!entropy_from_mnemonic(decomposed.view())) return std::nullopt;
  return decomposed;
}

}  // namespace

SecretString new_seed_phrase() {
  const SecretBytes first_entropy = random_secret(kMnemonicEntropyBytes);
  const SecretBytes second_entropy = random_secret(kMnemonicEntropyBytes);
  const SecretString first = mnemonic_from_entropy(first_entropy);
  const SecretString second = mnemonic_from_entropy(second_entropy);
  SecretString joined;
  joined.mutable_str().reserve(first.size() + 1 + second.size());
  joined.mutable_str().append(first.view()).append(" ").append(second.view());
  return normalize_text(joined.view(), NormalForm::kNfc);
}

Result<SecretString> check_seed_phrase(std::string_view typed) {
  PhraseWords words = clean_typed_phrase(typed);
  if (words.count != kSeedPhraseWords) return fail(word_count_error(words.count));

  const std::string_view phrase = words.joined.view();
  // The space after word 24: the words hold no spaces of their own.
  std::size_t split = 0;
  for (std::size_t spaces = 0; spaces < kSeedPhraseWords / 2; ++split) {
    if (phrase[split] == ' ') ++spaces;
  }
  const std::optional<SecretString> first = checked_half(phrase.substr(0, split - 1));
  if (!first) return fail(std::string(kFirstHalfInvalid));
  const std::optional<SecretString> second = checked_half(phrase.substr(split));
  if (!second) return fail(std::string(kSecondHalfInvalid));
  // The phrase is rebuilt from the words as the list spells them. For words
  // typed as listed this is the typed text itself; a word typed with a
  // compatibility form ("ﬁ", full-width letters) passes the check through its
  // decomposition, and must then also name the wallet the listed word names.
  SecretString listed;
  listed.mutable_str().reserve(first->size() + 1 + second->size());
  listed.mutable_str().append(first->view()).append(" ").append(second->view());
  return normalize_text(listed.view(), NormalForm::kNfc);
}

}  // namespace orbanite::vault
