/*
 * Both tasks settle a destination address and then share one path: send_memo_tx checks the content
 * and the key, opens a spend whose target is the fee alone, and gives sign_and_post a callback
 * that fills in the lead output. memo_outcome turns the result into the text shown. The tasks
 * differ in where the address comes from, in the tag and in the success text.
 */
#include "operations/memo/memo.h"

#include "operations/memo/memo_texts.h"
#include "operations/pipeline/recipient.h"
#include "operations/pipeline/signed_spend.h"
#include "operations/pipeline/spend_amounts.h"
#include "operations/pipeline/spend_recipes.h"

namespace orbanite::ops {
namespace {

// Fits the shortfall callback start_spend takes; the amount is ignored because this text names no
// figure.
std::string memo_shortfall_text(Amount) { return std::string(texts::kMemoShortfall); }

Outcome memo_outcome(SpendResult result, std::string_view success_before) {
  // A failure keeps the result's index too, so the caller still learns of a key used up before the
  // error.
  if (!result.ok()) return Outcome::failure(std::move(*result.failure), result.next_wots_index);
  std::string text(success_before);
  text += std::to_string(*result.next_wots_index);
  text += texts::kMemoSentAfter;
  return Outcome::success(std::move(text), result.next_wots_index);
}

}  // namespace

std::string_view memo_kind_tag(MemoKind kind) { return kind == MemoKind::kProof ? "POE" : "MSG"; }

Result<void> check_memo_content(std::string_view content) {
  // The limit is inclusive and counts bytes, not characters: 4096 passes, 4097 is refused, and an
  // accented letter in UTF-8 counts as two.
  if (content.size() <= kMaxMemoContentBytes) return {};
  std::string text(texts::kMemoTooLongHead);
  text += std::to_string(content.size());
  text += texts::kMemoTooLongTail;
  return fail(std::move(text));
}

SpendResult send_memo_tx(const SpendingWallet& wallet, MemoArguments arguments) {
  if (auto length = check_memo_content(arguments.content); !length) return spend_failure(length.error());
  auto destination_key = decode_message_destination_key(arguments.destination);
  if (!destination_key) return spend_failure(destination_key.error());
  // The fee is the whole target since the memo moves 0: L2 coins worth 250 units cover 100 and
  // leave 150 as change.
  const Amount fee = arguments.on_l2 ? kMemoFeeL2 : kMemoFeeL1;

  auto start = start_spend(wallet, arguments.on_l2 ? ScanFilter::kL2 : ScanFilter::kL1, fee, memo_shortfall_text);
  if (!start) return spend_failure(start.error());
  return sign_and_post(*start, wallet, fee,
                       [&](TransferBuildRequest& build, SpendStart&, const BurnedKey&, std::uint32_t&) -> Result<void> {
                         // The flag that chose the scan filter and the fee also sets both sides
                         // here, so the build names the ledger its coins came from.
                         build.to_l2 = arguments.on_l2;
                         build.from_l2 = arguments.on_l2;
                         build.kind = TransactionType(Standard{});
                         // Key and content are moved out, so this callback can fill only one
                         // build.
                         build.lead = MessageLead{std::move(destination_key).value(),
                                                  std::string(memo_kind_tag(arguments.kind)),
                                                  std::move(arguments.content)};
                         return {};
                       });
}

Outcome send_message_task(MessageRequest request) {
  auto destination = resolve_recipient(std::move(request.recipient));
  if (!destination) return Outcome::failure(destination.error());
  return memo_outcome(send_memo_tx(request.wallet, MemoArguments{std::move(destination).value(), MemoKind::kMessage,
                                                                 std::move(request.text), request.on_l2}),
                      texts::kMessageSentBefore);
}

Outcome notarize_task(NotaryRequest request) {
  std::string own = request.wallet.orba_address;
  return memo_outcome(send_memo_tx(request.wallet, MemoArguments{std::move(own), MemoKind::kProof,
                                                                 std::move(request.document_hash), request.on_l2}),
                      texts::kProofSentBefore);
}

}  // namespace orbanite::ops
