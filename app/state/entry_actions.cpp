#include "app/state/entry_actions.h"

#include "app/texts/screen_texts.h"
#include "wallet/files/active_wallet.h"
#include "wallet/files/wallet_list.h"
#include "wallet/vault/french_word_list.h"
#include "wallet/vault/phrase_text.h"

namespace orbanite::app {
namespace {

constexpr std::string_view kWhiteSpace = " \t\n\r\f\v";

bool blank(std::string_view text) { return text.find_first_not_of(kWhiteSpace) == std::string_view::npos; }

std::string concat(std::initializer_list<std::string_view> parts) {
  std::string joined;
  for (auto part : parts) joined += part;
  return joined;
}

// Both welcome forms: a password that is not blank, typed twice alike
// (compared untrimmed).
bool passwords_acceptable(WalletApp& app) {
  if (blank(app.password_input.view())) {
    app.status_line = texts::kEmptyPassword;
    return false;
  }
  if (app.password_input.view() != app.password_confirm.view()) {
    app.status_line = texts::kPasswordsDiffer;
    return false;
  }
  return true;
}

}  // namespace

PhraseCheck check_phrase(std::string_view phrase) {
  PhraseCheck check;
  std::size_t at = 0;
  while (at < phrase.size()) {
    const auto start = phrase.find_first_not_of(kWhiteSpace, at);
    if (start == std::string_view::npos) break;
    auto end = phrase.find_first_of(kWhiteSpace, start);
    if (end == std::string_view::npos) end = phrase.size();
    const std::string_view word = phrase.substr(start, end - start);
    ++check.count;
    // NFKD splits every accented letter into its base letter and a mark, so
    // lowering ASCII is enough for the French list.
    SecretString folded = vault::normalize_text(word, vault::NormalForm::kNfkd);
    for (char& c : folded.mutable_str()) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (!vault::french_word_index(folded.view())) check.unknown.emplace_back(word);
    at = end;
  }
  return check;
}

void open_wallet(WalletApp& app, const std::string& name) {
  if (!set_active_wallet(name)) return;
  change_screen(app, Screen::Unlock);
  app.status_line.clear();
}

void remove_wallet(WalletApp& app, const std::string& name) {
  (void)delete_wallet(name);  // its own text is not shown
  app.status_line = concat({texts::kPickerDeletedBefore, name, texts::kPickerDeletedAfter});
}

void add_wallet(WalletApp& app) {
  if (app.new_wallet_alias.empty() || !set_active_wallet(app.new_wallet_alias)) return;
  app.welcome_view = 0;
  change_screen(app, Screen::Welcome);
  app.status_line.clear();
  app.new_wallet_alias.clear();
}

void submit_create(WalletApp& app) {
  if (!passwords_acceptable(app)) return;
  app.status_line = texts::kGenerating;
  if (app.tasks) app.tasks->create_vault(app.password_input.clone(), app.ui_sender);
}

void submit_restore(WalletApp& app) {
  if (!passwords_acceptable(app)) return;
  const PhraseCheck check = check_phrase(app.restore_phrase.view());
  if (check.count != 48) {
    app.status_line = texts::kNeed48Words;
  } else if (!check.unknown.empty()) {
    app.status_line = texts::kFixInvalidWords;
  } else {
    app.status_line = texts::kRestoring;
    if (app.tasks) app.tasks->restore_vault(app.restore_phrase.clone(), app.password_input.clone(), app.ui_sender);
  }
}

void submit_unlock(WalletApp& app) {
  if (blank(app.password_input.view())) {
    app.status_line = texts::kPasswordRequired;
    return;
  }
  app.status_line = texts::kDecrypting;
  if (app.tasks) app.tasks->unlock(app.password_input.clone(), app.ui_sender);
}

void submit_reveal(WalletApp& app) {
  app.status_line = texts::kVerifying;
  if (app.tasks) app.tasks->reveal_seed(app.password_input.clone(), app.ui_sender);
}

}  // namespace orbanite::app
