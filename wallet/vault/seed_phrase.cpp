#include "wallet/vault/seed_phrase.h"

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

bool is_valid_half(std::string_view nfc_half) {
  const SecretString decomposed = normalize_text(nfc_half, NormalForm::kNfkd);
  return entropy_from_mnemonic(decomposed.view()).has_value();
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
  if (!is_valid_half(phrase.substr(0, split - 1))) return fail(std::string(kFirstHalfInvalid));
  if (!is_valid_half(phrase.substr(split))) return fail(std::string(kSecondHalfInvalid));
  return std::move(words.joined);
}

}  // namespace orbanite::vault
