// The dialog seam and the blocking jobs behind it: a script named by
// ORBANITE_DIALOG_PROGRAM answers each dialog with a file or a cancel, and
// the jobs' messages are read from the UI channel.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "app/dialogs/file_dialog.h"
#include "app/qr/qr_tasks.h"
#include "app/tasks/qr_jobs.h"
#include "primitives/common/encoding.h"
#include "primitives/common/hash.h"

namespace orbanite::app {
namespace {

namespace fs = std::filesystem;

// A missing file reads as empty text, so arguments() gives an empty list when the dialog script
// has not run.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
void write_file(const fs::path& path, std::string_view content) {
  std::ofstream(path, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
}
// A newline at the end does not add an empty line: "a\nb\n" gives a and b. An empty line in the
// middle is kept.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    // Without a further newline end is npos, and substr cuts the oversized length down to the rest
    // of the text.
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}
// A shell word for the script's own text.
std::string quoted(const std::string& text) {
  // Nothing is special to the shell inside single quotes except the quote itself. It is written by
  // closing the word, adding an escaped quote and opening the word again, so l'image becomes
  // 'l'\''image'.
  std::string word = "'";
  for (char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

// A dialog program of the test's own: it writes its arguments, one a line,
// to args.txt, then answers.
class DialogSeam : public ::testing::Test {
 protected:
  DialogSeam() {
    std::random_device random;
    root_ = fs::temp_directory_path() / ("orbanite-dialog-test-" + std::to_string(random()));
    fs::create_directories(root_);
    auto [sender, receiver] = make_ui_channel();
    sender_ = std::move(sender);
    receiver_ = std::move(receiver);
  }
  ~DialogSeam() override {
    // The variable belongs to the whole process; left set, it would point later tests to a script
    // that is deleted just below.
    unsetenv(dialogs::kDialogProgramVariable);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // The dialog hands back `path`.
  void answer_with(const fs::path& path) { install("printf '%s\\n' " + quoted(path.string()) + "\nexit 0\n"); }
  // Exit status 1 is how the dialog program says that the user cancelled.
  void answer_cancel() { install("exit 1\n"); }
  // Writes the script anew and points the variable to it, so a test can change the answer halfway.
  // Each run overwrites args.txt, and arguments() therefore shows the latest dialog only.
  void install(const std::string& answer) {
    const fs::path script = root_ / "dialog.sh";
    write_file(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + quoted((root_ / "args.txt").string()) + "\n" + answer);
    // The script is started as a program, which needs the execute permission that a freshly
    // written file lacks.
    fs::permissions(script, fs::perms::owner_all);
    setenv(dialogs::kDialogProgramVariable, script.c_str(), 1);
  }
  std::vector<std::string> arguments() const { return lines_of(read_file(root_ / "args.txt")); }

  // Takes out what is waiting and returns at once when the channel is empty. A second call gives
  // only messages sent since the first.
  std::vector<UiMessage> messages() {
    std::vector<UiMessage> taken;
    while (auto message = receiver_.try_receive()) taken.push_back(std::move(*message));
    return taken;
  }

  fs::path root_;
  UiSender sender_;
  UiReceiver receiver_;
};

const std::vector<dialogs::FileFilter> kImages{{"Images", {"png", "jpg", "jpeg"}}};

TEST_F(DialogSeam, AnswersWithAFile) {
  // The name holds a quote, spaces, a command substitution, a semicolon and a star. It has to come
  // back unchanged; had a shell expanded it on the way, a file named x would appear in the working
  // directory. The file itself need not exist, as the dialog only returns a path.
  const fs::path picked = root_ / "un dossier" / "l'image $(touch x); *.png";
  answer_with(picked);
  const dialogs::DialogAnswer answer = dialogs::open_file_dialog(kImages);
  EXPECT_EQ(answer.status, dialogs::DialogStatus::kChosen);
  EXPECT_EQ(answer.path, picked);
  EXPECT_EQ(arguments(), (std::vector<std::string>{"--file-selection", "--file-filter=Images | *.png *.jpg *.jpeg"}));
  EXPECT_FALSE(fs::exists("x"));
}

TEST_F(DialogSeam, SaveDialogProposesTheNameAndAsksBeforeReplacing) {
  answer_with(root_ / "a.png");
  const std::vector<dialogs::FileFilter> png{{"Image PNG", {"png"}}};
  const dialogs::DialogAnswer answer = dialogs::save_file_dialog("orbanite_seed_qr.png", png);
  EXPECT_EQ(answer.status, dialogs::DialogStatus::kChosen);
  // The order is part of the check: other tests find the proposed name at index 3.
  EXPECT_EQ(arguments(), (std::vector<std::string>{"--file-selection", "--save", "--confirm-overwrite",
                                                   "--filename=orbanite_seed_qr.png", "--file-filter=Image PNG | *.png"}));
}

TEST_F(DialogSeam, Cancel) {
  answer_cancel();
  EXPECT_EQ(dialogs::open_file_dialog(kImages).status, dialogs::DialogStatus::kCancelled);
  // An empty filter list is allowed too.
  EXPECT_EQ(dialogs::save_file_dialog("a.png", {}).status, dialogs::DialogStatus::kCancelled);
}

// Two failures are kept apart: a program that cannot be started is named in the message, while one
// that ends with a status other than 0 or 1, here 5, gets a general text.
TEST_F(DialogSeam, MissingOrFailingProgramIsToldInFrench) {
  setenv(dialogs::kDialogProgramVariable, "/nonexistent/zenity", 1);
  dialogs::DialogAnswer answer = dialogs::open_file_dialog(kImages);
  EXPECT_EQ(answer.status, dialogs::DialogStatus::kUnavailable);
  EXPECT_EQ(answer.error_text,
            "❌ Sélecteur de fichiers indisponible : /nonexistent/zenity est introuvable (installez zenity).");
  install("exit 5\n");
  answer = dialogs::open_file_dialog(kImages);
  EXPECT_EQ(answer.status, dialogs::DialogStatus::kUnavailable);
  EXPECT_EQ(answer.error_text, "❌ Le sélecteur de fichiers a échoué.");
}

TEST_F(DialogSeam, DefaultProgramIsZenity) {
  unsetenv(dialogs::kDialogProgramVariable);
  EXPECT_EQ(dialogs::dialog_program(), "zenity");
  // An empty variable counts as unset; otherwise the wallet would try to start a program without a
  // name.
  setenv(dialogs::kDialogProgramVariable, "", 1);
  EXPECT_EQ(dialogs::dialog_program(), "zenity");
}

TEST_F(DialogSeam, SavedPaymentCodeScansBack) {
  const std::string code = "orba://" + std::string(1579, 'w') + "?amount=2.50";
  const fs::path path = root_ / "orbanite_payment_qr.png";
  answer_with(path);
  // The first call builds the job and the second pair of parentheses runs it here in the test's
  // thread, so its message is already in the channel when messages() looks.
  save_payment_qr_job(code, "orbanite_payment_qr.png", sender_)();
  std::vector<UiMessage> sent = messages();
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_TRUE(sent[0].is<UiMessage::Success>());
  EXPECT_EQ(sent[0].get_if<UiMessage::Success>()->text, "✅ QR Code de paiement sauvegardé !");
  EXPECT_EQ(arguments().at(3), "--filename=orbanite_payment_qr.png");

  // The script is still the same, so the open dialog returns the path just written and the scan
  // reads the saved picture.
  scan_qr_image_job(sender_)();
  sent = messages();
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_TRUE(sent[0].is<UiMessage::QrScanned>());
  EXPECT_EQ(sent[0].get_if<UiMessage::QrScanned>()->text, code);
}

TEST_F(DialogSeam, SeedPictureIsOwnerOnly) {
  const fs::path path = root_ / "orbanite_seed_qr.png";
  answer_with(path);
  save_seed_qr_job(SecretString("abaisser abandon abdiquer abeille"), sender_)();
  std::vector<UiMessage> sent = messages();
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_TRUE(sent[0].is<UiMessage::Success>());
  EXPECT_EQ(sent[0].get_if<UiMessage::Success>()->text, "✅ QR Code sauvegardé !");
  EXPECT_EQ(arguments().at(3), "--filename=orbanite_seed_qr.png");
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(scan_qr_picture(path).get_if<UiMessage::QrScanned>()->text, "abaisser abandon abdiquer abeille");
}

// The save dialog is started with --confirm-overwrite, so a path it returns already has the user's
// consent. The task must pass that on to the writer, which otherwise refuses an existing file.
TEST_F(DialogSeam, FileTheDialogAgreedToReplaceIsReplaced) {
  const fs::path path = root_ / "orbanite_payment_qr.png";
  write_file(path, "ancienne image");
  answer_with(path);
  save_payment_qr_task("orba://abc", "orbanite_payment_qr.png", sender_);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(scan_qr_picture(path).get_if<UiMessage::QrScanned>()->text, "orba://abc");
}

// A cancel is a choice and not an error, so neither success nor failure is reported.
TEST_F(DialogSeam, CancelledJobsSendNothing) {
  answer_cancel();
  scan_qr_image_task(sender_);
  save_payment_qr_task("orba://abc", "orbanite_payment_qr.png", sender_);
  save_seed_qr_task(SecretString("abaisser"), sender_);
  hash_file_task(sender_);
  EXPECT_TRUE(messages().empty());
}

TEST_F(DialogSeam, JobsReportAMissingDialog) {
  setenv(dialogs::kDialogProgramVariable, "/nonexistent/zenity", 1);
  scan_qr_image_task(sender_);
  save_payment_qr_task("orba://abc", "orbanite_payment_qr.png", sender_);
  hash_file_task(sender_);
  const std::vector<UiMessage> sent = messages();
  // One message for each of the three tasks: none stays silent and none reports twice.
  ASSERT_EQ(sent.size(), 3u);
  for (const UiMessage& message : sent) {
    ASSERT_TRUE(message.is<UiMessage::Failure>());
    EXPECT_TRUE(message.get_if<UiMessage::Failure>()->text.starts_with("❌ Sélecteur de fichiers indisponible"));
  }
}

TEST_F(DialogSeam, FailedWriteIsReported) {
  // The dialog can return a path in a folder that does not exist. The error then comes from the
  // writer, and the task has to pass it on as a single failure.
  answer_with(root_ / "absent" / "orbanite_payment_qr.png");
  save_payment_qr_task("orba://abc", "orbanite_payment_qr.png", sender_);
  const std::vector<UiMessage> sent = messages();
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_TRUE(sent[0].is<UiMessage::Failure>());
  EXPECT_TRUE(sent[0].get_if<UiMessage::Failure>()->text.starts_with("❌ Impossible d'écrire le fichier : "));
}

TEST_F(DialogSeam, ScanOfABrokenPictureIsReported) {
  // The extension is accepted, so the failure comes from the content.
  write_file(root_ / "photo.png", "pas une image");
  answer_with(root_ / "photo.png");
  scan_qr_image_task(sender_);
  const std::vector<UiMessage> sent = messages();
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_TRUE(sent[0].is<UiMessage::Failure>());
  EXPECT_EQ(sent[0].get_if<UiMessage::Failure>()->text,
            "❌ Image illisible : ce fichier n'est pas une image PNG ou JPEG valide.");
  EXPECT_EQ(arguments(), (std::vector<std::string>{"--file-selection", "--file-filter=Images | *.png *.jpg *.jpeg"}));
}

TEST_F(DialogSeam, HashesThePickedFile) {
  struct Case {
    std::string name;
    std::string content;
    std::string digest;
  };
  // These are the well-known SHA-256 values of the empty input and of "abc". An empty file is
  // hashed like another and not reported as an error.
  const Case cases[] = {
      {"vide.txt", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc.txt", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
  };
  for (const Case& c : cases) {
    write_file(root_ / c.name, c.content);
    answer_with(root_ / c.name);
    hash_file_job(sender_)();
    const std::vector<UiMessage> sent = messages();
    ASSERT_EQ(sent.size(), 1u);
    const auto* hashed = sent[0].get_if<UiMessage::DocumentHashed>();
    ASSERT_NE(hashed, nullptr);
    // Only the last part of the path is sent, without the folder.
    EXPECT_EQ(hashed->file_name, c.name);
    EXPECT_EQ(hashed->sha256_hex, c.digest);
  }
  // No filter is passed, so the dialog offers files of any type.
  EXPECT_EQ(arguments(), (std::vector<std::string>{"--file-selection"}));
}

TEST(HashFile, LargeFileStreamsToTheSameDigest) {
  const fs::path path = fs::temp_directory_path() / ("orbanite-hash-test-" + std::to_string(std::random_device()()));
  // 5,242,897 bytes. The odd 17 at the end make the last read a partial one for a buffer whose
  // size is a power of two, so a tail that is dropped or padded would change the digest.
  std::string content(5 * 1024 * 1024 + 17, '\0');
  // The fixed seed gives the same content on each run, so a failure can be repeated.
  std::mt19937 random(7);
  for (char& c : content) c = static_cast<char>(random());
  write_file(path, content);
  const UiMessage message = hash_file(path);
  // Removed before the first check, so a failing test leaves no large file behind.
  fs::remove(path);
  const auto* hashed = message.get_if<UiMessage::DocumentHashed>();
  ASSERT_NE(hashed, nullptr);
  EXPECT_EQ(hashed->sha256_hex, hex_encode(sha256(as_bytes(content))));
}

TEST(HashFile, UnreadableFilesAndOddNames) {
  const fs::path folder = fs::temp_directory_path() / ("orbanite-hash-test-" + std::to_string(std::random_device()()));
  fs::create_directories(folder);
  // On Linux a directory can be opened for reading and fails only at the read, so checking the
  // opening alone would not catch it.
  for (const fs::path& unreadable : {folder, folder / "absent.pdf"}) {
    const UiMessage message = hash_file(unreadable);
    ASSERT_TRUE(message.is<UiMessage::Failure>()) << unreadable;
    EXPECT_EQ(message.get_if<UiMessage::Failure>()->text, "❌ Impossible de lire le fichier.");
  }
  // The byte FF cannot occur in UTF-8, yet Linux accepts it in a file name. The message must carry
  // valid text, so the byte is replaced by U+FFFD, in UTF-8 the bytes EF BF BD, while the file is
  // still opened under its real name.
  const fs::path odd = folder / "contrat\xff.pdf";
  write_file(odd, "abc");
  const UiMessage message = hash_file(odd);
  ASSERT_TRUE(message.is<UiMessage::DocumentHashed>());
  EXPECT_EQ(message.get_if<UiMessage::DocumentHashed>()->file_name, "contrat\xEF\xBF\xBD.pdf");
  fs::remove_all(folder);
}

}  // namespace
}  // namespace orbanite::app
