/*
 * Keeps the signed requests as one JSON list that is read whole and replaced whole. Recording
 * takes the folder lock, loads the list, looks for the sender's key and only then appends and
 * writes. Loading takes no lock itself and relies on writes being atomic renames.
 */
#include "wallet/files/ons_request_file.h"

#include <string>

#include "primitives/json/record.h"
#include "primitives/records/json_traits.h"
#include "wallet/error/app_error.h"
#include "wallet/files/atomic_file.h"
#include "wallet/files/file_lock.h"
#include "wallet/files/wallet_paths.h"

namespace orbanite {
namespace {

// One request is some 10 KiB (the signature's 66 chains); a wallet signs one
// per purchase.
constexpr std::size_t kMaxOnsRequestFileBytes = std::size_t{64} << 20;
constexpr std::string_view kUnreadable = "❌ Registre des demandes ONS illisible : ";

}  // namespace

Result<std::vector<OnsRequest>> load_signed_ons_requests(std::string_view wallet) {
  auto path = ons_requests_path(wallet);
  if (!path) return fail(std::string(kUnreadable) + path.error());
  const FileContent text = read_whole_file(*path, kMaxOnsRequestFileBytes);
  if (!text) {
    // Only a missing file counts as an empty list; a refused, oversized or unreadable one is an
    // error, which also stops record_signed_ons_request before it writes.
    if (text.error() == std::errc::no_such_file_or_directory) return std::vector<OnsRequest>{};
    return fail(std::string(kUnreadable) + os_error_text(text.error()));
  }
  auto read = json::decode<std::vector<OnsRequest>>(*text);
  if (!read) return fail(std::string(kUnreadable) + read.error());
  return std::move(read).value();
}

Result<std::optional<OnsRequest>> record_signed_ons_request(std::string_view wallet, const OnsRequest& request) {
  auto folder = wallet_folder();
  if (!folder) return fail("❌ Demande ONS non enregistrée : " + folder.error());
  // The folder's lock, as the other merged saves take it: a purchase in
  // another process cannot replace the list between this read and this
  // write, dropping the request it recorded.
  const auto lock = ExclusiveLock::on_folder(*folder);
  if (!lock) return fail("❌ Demande ONS non enregistrée : " + os_error_text(lock.error()));
  // This load must stay free of locking: a second on_folder here would open another descriptor and
  // wait forever for the lock held above.
  auto requests = load_signed_ons_requests(wallet);
  if (!requests) return fail(requests.error());
  // Only the key is compared, so a request identical to the recorded one also comes back as the
  // earlier one.
  if (auto earlier = signed_ons_request_by(*requests, request.sender_pubkey)) return earlier;
  requests->push_back(request);
  auto path = ons_requests_path(wallet);
  if (!path) return fail("❌ Demande ONS non enregistrée : " + path.error());
  if (const FileStatus written = write_file_atomically(*path, json::encode(*requests)); !written) {
    return fail("❌ Demande ONS non enregistrée : " + os_error_text(written.error()));
  }
  // Empty means `request` is now in the file; a value means an earlier one holds the key.
  return std::optional<OnsRequest>();
}

std::optional<OnsRequest> signed_ons_request_by(const std::vector<OnsRequest>& requests,
                                                std::string_view sender_pubkey) {
  // The first match wins, which is the oldest, as new requests go at the end.
  for (const OnsRequest& request : requests)
    if (request.sender_pubkey == sender_pubkey) return request;
  return std::nullopt;
}

}  // namespace orbanite
