/*
 * Turns the buttons of the messages screen into background jobs: a message to send, a document to
 * hash, a hash to notarise. Each submit checks the session first, then copies the fields and the
 * spending wallet into a request the job owns, so later edits do not reach it.
 */
#include "app/state/messages_actions.h"

#include <memory>

#include "app/state/jobs.h"
#include "app/state/spending_wallet.h"
#include "app/tasks/qr_jobs.h"
#include "app/texts/messages_texts.h"
#include "operations/memo/memo.h"
#include "operations/memo/memo_texts.h"
#include "operations/pipeline/recipient.h"

namespace orbanite::app {

void submit_message(WalletApp& app, const GuiContext& gui) {
  WalletSession& session = app.session;
  if (!session.wallet_keys || app.jobs.busy(JobSlot::kMessage)) return;
  if (session.message_recipient.empty() || session.message_text.empty()) {
    app.status_line = texts::kFillEveryField;
    return;
  }
  if (auto length = ops::check_memo_content(session.message_text); !length) {
    app.status_line = length.error();
    return;
  }
  // The dereference relies on the key check above: spending_wallet gives nothing only while the
  // session has no keys.
  ops::MessageRequest request{session.message_recipient, session.message_text, session.message_on_l2,
                              *spending_wallet(app)};
  // A typed name is looked up before the message is sealed.
  const std::string_view progress =
      ops::is_directory_name(session.message_recipient) ? ops::texts::kMemoLookup : texts::kSendingMessage;
  // The closure is mutable so that the job can move the request out instead of copying it.
  start_operation(app, JobSlot::kMessage, gui, progress, [request = std::move(request)]() mutable {
    return ops::send_message_task(std::move(request));
  });
}

void pick_document(WalletApp& app) { (void)start_job(app, JobSlot::kDocumentHash, hash_file_job(app.ui_sender)); }

void submit_notary(WalletApp& app, const GuiContext& gui) {
  WalletSession& session = app.session;
  // An empty hash returns silently, unlike the empty fields of a message, which set the status
  // line.
  if (!session.wallet_keys || session.document_hash.empty() || app.jobs.busy(JobSlot::kNotary)) return;
  start_operation(app, JobSlot::kNotary, gui, texts::kNotarising,
                  [request = ops::NotaryRequest{session.document_hash, session.notary_on_l2,
                                                *spending_wallet(app)}]() mutable {
                    return ops::notarize_task(std::move(request));
                  });
}

}  // namespace orbanite::app
