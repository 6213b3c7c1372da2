/*
 * Runs the file side of the QR tools and the document hashing. Each task shows a dialog, returns
 * silently on a cancel, and turns the outcome into one message on its UiSender. The work itself
 * sits in functions that take a path (scan_qr_picture, write_qr_png, hash_file) and need no
 * dialog. Saving goes from the task through save_qr_png, which asks for the path, to write_qr_png,
 * which builds the picture and writes it.
 */
#include "app/qr/qr_tasks.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#include "app/dialogs/file_dialog.h"
#include "app/qr/picture_file.h"
#include "app/qr/qr_code.h"
#include "app/qr/qr_scan.h"
#include "app/texts/qr_texts.h"
#include "primitives/common/encoding.h"
#include "primitives/common/hash.h"
#include "primitives/common/utf8.h"
#include "wallet/files/atomic_file.h"
#include "wallet/vault/phrase_text.h"

namespace orbanite::app {
namespace {

namespace fs = std::filesystem;

// A payment code's picture is meant to be shared.
constexpr mode_t kSharedFileMode = 0644;
// Memory use while hashing stays at one piece, whatever the file's size.
constexpr std::size_t kHashPieceBytes = 64 * 1024;

void send_failure(UiSender& sender, std::string_view text) {
  (void)sender.send(UiMessage::Failure{std::string(text)});
}

std::string write_failure_text(const std::error_code& error) {
  return std::string(texts::kQrSaveFailedBefore) + error.message();
}

// Judged by the extension alone, in either case: "a.PNG" passes, "a.jpg" does not.
bool names_png(const fs::path& path) {
  return picture_format_of(path) == PictureFormat::kPng;
}

// The file name as text: bad UTF-8 sequences become U+FFFD.
std::string file_name_text(const fs::path& path) {
  // A path ending in a separator has an empty file name; that, "." and ".." all give an empty
  // text.
  const fs::path name = path.filename();
  if (name.empty() || name == "." || name == "..") return {};
  const std::string raw = name.string();
  std::string text;
  std::size_t i = 0;
  while (i < raw.size()) {
    const std::size_t start = i;
    std::uint32_t code_point = 0;
    if (utf8_next_code_point(raw, i, code_point)) {
      text.append(raw, start, i - start);
    } else {
      // The replacement character in UTF-8. Stepping one byte on keeps the loop moving, so valid
      // text after a bad byte is still read.
      text += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return text;
}

// The filter is static because callers receive a reference, which must outlive this call.
const std::array<dialogs::FileFilter, 1>& png_filter() {
  static const std::array<dialogs::FileFilter, 1> filter{dialogs::FileFilter{std::string(texts::kPngFilterName), {"png"}}};
  return filter;
}

}  // namespace

UiMessage scan_qr_picture(const fs::path& path) {
  Result<LumaImage> picture = read_picture_file(path);
  if (!picture) return UiMessage::Failure{picture.error()};
  QrScan scan = scan_qr_code(*picture);
  // The picture may be of a seed phrase's code.
  secure_wipe(picture->pixels.data(), picture->pixels.size());
  // The scan owns its text, so wiping the pixels first costs nothing and covers all three
  // outcomes.
  switch (scan.status) {
    case QrScanStatus::kRead:
      return UiMessage::QrScanned{std::move(scan.text)};
    case QrScanStatus::kNoCode:
      return UiMessage::Failure{std::string(texts::kScanNoCode)};
    case QrScanStatus::kUnreadable:
      break;
  }
  return UiMessage::Failure{std::string(texts::kScanUnreadableData)};
}

void scan_qr_image_task(UiSender sender) {
  const std::array<dialogs::FileFilter, 1> filters{
      dialogs::FileFilter{std::string(texts::kImagesFilterName), {"png", "jpg", "jpeg"}}};
  const dialogs::DialogAnswer answer = dialogs::open_file_dialog(filters);
  if (answer.status == dialogs::DialogStatus::kCancelled) return;
  if (answer.status == dialogs::DialogStatus::kUnavailable) return send_failure(sender, answer.error_text);
  (void)sender.send(scan_qr_picture(answer.path));
}

// The picture is built completely in memory before the path is examined, so a text that cannot be
// encoded leaves the disk untouched.
Result<void> write_qr_png(std::string_view text, const fs::path& path, QrFileKind kind, bool replace_agreed) {
  if (!names_png(path)) return fail(std::string(texts::kQrSaveNotPng));
  const SecretString normalised = vault::normalize_text(text, vault::NormalForm::kNfc);
  Result<QrModules> modules = encode_qr(normalised.view());
  if (!modules) return fail(modules.error());
  const GreyPicture picture = qr_picture(*modules);
  Result<SecretBytes> png = encode_grey_png(picture);
  if (!png) return fail(png.error());
  const mode_t mode = kind == QrFileKind::kSeed ? kPrivateFileMode : kSharedFileMode;
  std::error_code present_error;
  // symlink_status looks at the link itself, so a dangling link counts as present. If the status
  // cannot be read, the path counts as absent and the create branch reports what goes wrong.
  const bool present = fs::exists(fs::symlink_status(path, present_error));
  FileStatus written;
  if (present) {
    if (!replace_agreed) return fail(std::string(texts::kQrSaveExists));
    written = write_file_atomically(path, png->view(), mode);
  } else {
    // Created only if nothing appeared there meanwhile.
    written = create_file_atomically(path, png->view(), mode);
    // A file that appeared after the check above gets the same answer as one that was there from
    // the start.
    if (written.error() == std::errc::file_exists) return fail(std::string(texts::kQrSaveExists));
  }
  if (!written.ok()) return fail(write_failure_text(written.error()));
  return {};
}

Result<bool> save_qr_png(std::string_view text, std::string_view default_file_name, QrFileKind kind) {
  const dialogs::DialogAnswer answer = dialogs::save_file_dialog(default_file_name, png_filter());
  if (answer.status == dialogs::DialogStatus::kCancelled) return false;
  if (answer.status == dialogs::DialogStatus::kUnavailable) return fail(answer.error_text);
  // The dialog asked before handing back a file that exists.
  std::error_code ignored;
  // The same link-aware test as in write_qr_png. A status error gives no agreement, so a file
  // found there later is refused rather than replaced.
  const bool replace_agreed = fs::exists(fs::symlink_status(answer.path, ignored));
  Result<void> written = write_qr_png(text, answer.path, kind, replace_agreed);
  if (!written) return fail(written.error());
  return true;
}

void save_payment_qr_task(std::string payment_code, std::string default_file_name, UiSender sender) {
  Result<bool> saved = save_qr_png(payment_code, default_file_name, QrFileKind::kPayment);
  if (!saved) return send_failure(sender, saved.error());
  // False means the dialog was cancelled, which is neither a success nor a failure, so no message
  // goes out.
  if (*saved) (void)sender.send(UiMessage::Success{std::string(texts::kPaymentQrSaved)});
}

void save_seed_qr_task(SecretString phrase, UiSender sender) {
  Result<bool> saved = save_qr_png(phrase.view(), texts::kSeedFile, QrFileKind::kSeed);
  // Wiped before either message is sent, since the send may block and would keep the phrase in
  // memory meanwhile.
  phrase.wipe();
  if (!saved) return send_failure(sender, saved.error());
  if (*saved) (void)sender.send(UiMessage::Success{std::string(texts::kSeedQrSaved)});
}

UiMessage hash_file(const fs::path& path) {
  std::string name = file_name_text(path);
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  // The closer needs no null test: unique_ptr does not call its deleter for a null pointer.
  std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "rb"));
  if (!file) return UiMessage::Failure{std::string(texts::kHashUnreadable)};
  Sha256Stream digest;
  std::vector<std::uint8_t> piece(kHashPieceBytes);
  for (;;) {
    const std::size_t got = std::fread(piece.data(), 1, piece.size(), file.get());
    if (got > 0) digest.update(ByteView(piece.data(), got));
    // A short read means the end or an error, and its bytes are already in the digest. A file of
    // 100,000 bytes is read as 65,536 then 34,464; one of exactly 65,536 needs a second read that
    // returns 0.
    if (got < piece.size()) break;
  }
  // fread reports an error and the end of the file alike. Without this test a file that failed
  // halfway would be reported with the hash of its first part.
  if (std::ferror(file.get())) return UiMessage::Failure{std::string(texts::kHashUnreadable)};
  return UiMessage::DocumentHashed{std::move(name), hex_encode(digest.finish())};
}

void hash_file_task(UiSender sender) {
  const dialogs::DialogAnswer answer = dialogs::open_file_dialog({});
  if (answer.status == dialogs::DialogStatus::kCancelled) return;
  if (answer.status == dialogs::DialogStatus::kUnavailable) return send_failure(sender, answer.error_text);
  (void)sender.send(hash_file(answer.path));
}

}  // namespace orbanite::app
