/*
 * Turns presses on the picker, welcome, unlock and reveal screens into changes of WalletApp and
 * into vault tasks. The create, restore and unlock forms check their fields first and put a
 * refusal on the status line; once they pass, the line shows progress and a job starts. Each job
 * gets the wallet name read at the press, its own clones of the secrets, and ui_sender to report
 * through, so nothing here waits for a result. The picker functions act at once and share
 * deletion_armed, the name awaiting its second click.
 */
#include "app/state/entry_actions.h"

#include "app/state/jobs.h"
#include "app/texts/screen_texts.h"
#include "primitives/common/text.h"
#include "wallet/files/active_wallet.h"
#include "wallet/files/wallet_list.h"
#include "wallet/vault/french_word_list.h"
#include "wallet/vault/phrase_text.h"
#include "wallet/vault/vault_tasks.h"

namespace orbanite::app {
namespace {

bool blank(std::string_view text) { return trim_ascii_whitespace(text).empty(); }

// The vault tasks run on the vault slot, one at a time, with the wallet
// current when the button was pressed.
template <typename Body>
void start_vault_job(WalletApp& app, Body body) {
  // A job must be copyable, while a body holding cloned secrets need not be, so the copies share
  // one body. The bodies below move their captures into the task, which makes each good for a
  // single run.
  start_job(app, JobSlot::kVault, [body = std::make_shared<Body>(std::move(body))] { (*body)(); });
}

// Both welcome forms: a password that is not blank, typed twice alike
// (compared untrimmed).
bool passwords_acceptable(WalletApp& app) {
  // Three spaces typed in both fields match each other but are still refused here, because only
  // this test trims.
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

// Walks the phrase with `at` as cursor. For "  ab  cd" the first word spans 2 to 4, the second 6
// to 8, and the count is 2; runs of whitespace never produce empty words.
PhraseCheck check_phrase(std::string_view phrase) {
  PhraseCheck check;
  std::size_t at = 0;
  while (at < phrase.size()) {
    const auto start = phrase.find_first_not_of(kAsciiWhiteSpace, at);
    // Only whitespace is left, so trailing blanks add no word.
    if (start == std::string_view::npos) break;
    auto end = phrase.find_first_of(kAsciiWhiteSpace, start);
    if (end == std::string_view::npos) end = phrase.size();
    const std::string_view word = phrase.substr(start, end - start);
    // Counted before the lookup, so unknown words count too: 48 words with one misspelt give count
    // 48 and one unknown, and submit_restore then asks to fix the word, not the number.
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
  app.deletion_armed.reset();
  // A refused name leaves the screen as it is, though the armed deletion is already dropped. The
  // wallet has to be current before the unlock screen opens, since submit_unlock reads the active
  // wallet.
  if (!set_active_wallet(name)) return;
  change_screen(app, Screen::Unlock);
  app.status_line.clear();
}

void request_wallet_deletion(WalletApp& app, const std::string& name) {
  // Holds one name at a time: arming a second wallet disarms the first.
  app.deletion_armed = name;
  app.status_line = texts::kPickerConfirmHint;
}

void cancel_wallet_deletion(WalletApp& app) {
  app.deletion_armed.reset();
  app.status_line.clear();
}

void remove_wallet(WalletApp& app, const std::string& name) {
  app.deletion_armed.reset();
  const Result<WalletDeletion> removed = delete_wallet(name);
  if (!removed) {
    app.status_line = removed.error();
  } else {
    app.status_line = std::string(texts::kPickerDeletedBefore) + name + std::string(texts::kPickerDeletedAfter);
    if (!removed->kept_swap_secrets.empty()) {
      app.status_line += texts::kPickerSecretsKeptBefore;
      app.status_line += removed->kept_swap_secrets;
      app.status_line += texts::kPickerSecretsKeptAfter;
    }
  }
  // The list is reloaded after a failed deletion as well as after a successful one.
  reload_wallet_names(app);
}

void add_wallet(WalletApp& app) {
  // The empty test comes first, so set_active_wallet is not called with an empty alias. On a
  // refusal the typed alias stays in its field to be corrected.
  if (app.new_wallet_alias.empty() || !set_active_wallet(app.new_wallet_alias)) return;
  app.welcome_view = WelcomeView::kChoice;
  change_screen(app, Screen::Welcome);
  app.status_line.clear();
  app.new_wallet_alias.clear();
}

void submit_create(WalletApp& app) {
  if (!passwords_acceptable(app)) return;
  app.status_line = texts::kGenerating;
  // The captures are made here, before the job starts, so later edits of the password field or a
  // change of active wallet do not reach the running task.
  start_vault_job(app, [wallet = get_active_wallet(), password = app.password_input.clone(), sender = app.ui_sender]() mutable {
    vault::create_vault_task(wallet, std::move(password), sender);
  });
}

void submit_restore(WalletApp& app) {
  if (!passwords_acceptable(app)) return;
  const PhraseCheck check = check_phrase(app.restore_phrase.view());
  // The count is judged before the spelling: 47 words, one of them unknown, get the 48-word text.
  if (check.count != 48) {
    app.status_line = texts::kNeed48Words;
  } else if (!check.unknown.empty()) {
    app.status_line = texts::kFixInvalidWords;
  } else {
    app.status_line = texts::kRestoring;
    start_vault_job(app, [wallet = get_active_wallet(), phrase = app.restore_phrase.clone(),
                          password = app.password_input.clone(), sender = app.ui_sender]() mutable {
      vault::restore_vault_task(wallet, std::move(phrase), std::move(password), sender);
    });
  }
}

void submit_unlock(WalletApp& app) {
  // Trimming serves this test only; the task receives the password exactly as typed, outer spaces
  // included.
  if (blank(app.password_input.view())) {
    app.status_line = texts::kPasswordRequired;
    return;
  }
  app.status_line = texts::kDecrypting;
  start_vault_job(app, [wallet = get_active_wallet(), password = app.password_input.clone(), sender = app.ui_sender]() mutable {
    vault::unlock_task(wallet, std::move(password), sender);
  });
}

// Passes the password field on as it stands, blank or not, and leaves the verdict to the task.
void submit_reveal(WalletApp& app) {
  app.status_line = texts::kVerifying;
  start_vault_job(app, [wallet = get_active_wallet(), password = app.password_input.clone(), sender = app.ui_sender]() mutable {
    vault::reveal_seed_task(wallet, std::move(password), sender);
  });
}

}  // namespace orbanite::app
