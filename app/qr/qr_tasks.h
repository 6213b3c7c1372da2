// The blocking jobs of the QR tools and of the notary: each opens a native
// file dialog, does its work and reports over the UI channel with the
// blocking send. None of them touches the application state; each owns
// what it was given. Run them on the runtime's blocking pool.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "primitives/common/bytes.h"
#include "primitives/common/result.h"
#include "wallet/ui/ui_channel.h"

namespace orbanite::app {

// Picks a picture ("Images": png, jpg, jpeg), finds its first QR code and
// sends the text, NFC, as UiMessage::QrScanned. A cancelled dialog sends
// nothing; a picture over the budget or that does not decode, no code, or a
// code that does not read each send their failure text.
void scan_qr_image_task(UiSender sender);

// The scan of a picture already chosen: the message the job sends for it.
UiMessage scan_qr_picture(const std::filesystem::path& path);

enum class QrFileKind {
  kPayment,  // a payment code: readable by all, like any shared picture
  kSeed,     // the recovery phrase: owner-only
};

// Writes the QR picture of `text` (NFC) to `path` as PNG, atomically. An
// existing file is replaced only when `replace_agreed` (the save dialog
// asked); otherwise the write fails and the file stays as it was.
Result<void> write_qr_png(std::string_view text, const std::filesystem::path& path, QrFileKind kind,
                          bool replace_agreed);

// Asks where to save (proposing `default_file_name`, filter "Image PNG"),
// then writes the picture there. True when a file was written, false when
// the dialog was cancelled; a failure text when the dialog or the write
// failed.
Result<bool> save_qr_png(std::string_view text, std::string_view default_file_name, QrFileKind kind);

// "✅ QR Code de paiement sauvegardé !" once written.
void save_payment_qr_task(std::string payment_code, std::string default_file_name, UiSender sender);
// "✅ QR Code sauvegardé !" once written, as "orbanite_seed_qr.png" proposed.
void save_seed_qr_task(SecretString phrase, UiSender sender);

// Picks any file and sends UiMessage::DocumentHashed with its name and the
// lowercase hex SHA-256 of its content, read piece by piece (any size).
void hash_file_task(UiSender sender);

// The message the hashing sends for a file already chosen.
UiMessage hash_file(const std::filesystem::path& path);

}  // namespace orbanite::app
