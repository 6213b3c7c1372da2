/*
 * Exercises whole-file writing and reading in a temporary wallet folder. Writes are judged from
 * outside, by the target's bytes, its mode and the folder's listing, so a leftover temporary or a
 * half-replaced target shows up. Reads are judged by their bytes or by the error code they end in.
 * The fixture makes the folder first, because a write into an absent folder fails.
 */
#include "wallet/files/atomic_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/temp_data_dir.h"

namespace orbanite {
namespace {

namespace fs = std::filesystem;
using testing::TempDataDirTest;

class AtomicFileTest : public TempDataDirTest {
 protected:
  // folder_ takes its value from data_dir_ of the base class, and both are ready before this body
  // runs.
  AtomicFileTest() { fs::create_directories(folder_); }

  std::vector<std::string> folder_entries() const {
    std::vector<std::string> names;
    // Directory order is unspecified, so the tests compare this list only in folders that should
    // hold a single entry.
    for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
    return names;
  }
  mode_t mode_of(const fs::path& path) const {
    // Zeroed so that a failed stat yields mode 0 rather than stray memory.
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    // Keeps the permission, setuid, setgid and sticky bits and drops the file type, so a regular
    // file compares equal to plain 0600.
    return info.st_mode & 07777;
  }

  fs::path folder_ = data_dir_.wallet_folder();
};

TEST_F(AtomicFileTest, ReplacesTheContentWithAPrivateFileAndLeavesNoTemporary) {
  const fs::path target = folder_ / "Principal.cache";
  ::umask(0);  // the mode must not depend on the creation mask
  ASSERT_TRUE(write_file_atomically(target, std::string_view("première version, plus longue")));
  // Shorter than the first content: writing over the old bytes without truncation would leave a
  // tail of "première version" behind.
  ASSERT_TRUE(write_file_atomically(target, std::string_view("seconde")));
  EXPECT_EQ(data_dir_.wallet_file("Principal.cache"), "seconde");
  EXPECT_EQ(mode_of(target), 0600u);
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"Principal.cache"});

  ASSERT_TRUE(write_file_atomically(target, std::string_view("")));
  EXPECT_EQ(data_dir_.wallet_file("Principal.cache"), "");
}

TEST_F(AtomicFileTest, AnOpenReaderKeepsTheWholeOldContent) {
  const fs::path target = folder_ / "Principal.wots";
  ASSERT_TRUE(write_file_atomically(target, std::string_view("41")));
  // Opened before the second write, the stream stays bound to the old file, since a rename moves
  // the name and not the open descriptor. A rewrite in place could let it read "42" or a mix.
  std::ifstream reader(target);
  ASSERT_TRUE(write_file_atomically(target, std::string_view("42")));
  std::string seen;
  reader >> seen;
  EXPECT_EQ(seen, "41");
  EXPECT_EQ(data_dir_.wallet_file("Principal.wots"), "42");
}

TEST_F(AtomicFileTest, FailureLeavesTheTargetAndTheFolderAsTheyWere) {
  // The target is a folder: the rename fails after the temporary was written.
  fs::create_directories(folder_ / "occupé" / "dedans");
  auto written = write_file_atomically(folder_ / "occupé", std::string_view("x"));
  EXPECT_FALSE(written.ok());
  EXPECT_TRUE(fs::is_directory(folder_ / "occupé" / "dedans"));
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"occupé"});

  // The parent folder is absent and is not created on the way; the failure carries the system's
  // text and number.
  auto missing = write_text_file(folder_ / "absent" / "f.json", "x");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
}

// A new wallet's vault must never replace an existing one.
TEST_F(AtomicFileTest, CreateRefusesAnExistingTargetAndKeepsIt) {
  const fs::path target = folder_ / "Principal.vault";
  ASSERT_TRUE(create_file_atomically(target, as_bytes("premier")));
  // Refusal has to come from the creation step itself: the first content, its mode and the
  // one-entry listing must all survive the second call.
  auto again = create_file_atomically(target, as_bytes("second"));
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), std::errc::file_exists);
  EXPECT_EQ(data_dir_.wallet_file("Principal.vault"), "premier");
  EXPECT_EQ(mode_of(target), 0600u);
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"Principal.vault"});
}

TEST_F(AtomicFileTest, ReadGivesTheBytesOrTheSystemError) {
  // The length is explicit because the first byte is zero and would end a C string at once. It
  // counts 9 bytes, as é takes two in UTF-8.
  const std::string binary("\x00\x01\xff zéro", 9);
  ASSERT_TRUE(write_file_atomically(folder_ / "f.bin", std::string_view(binary)));
  FileContent read = read_whole_file(folder_ / "f.bin", 64);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, binary);

  FileContent missing = read_whole_file(folder_ / "absent", 64);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), std::errc::no_such_file_or_directory);
}

// Whatever stands in place of a wallet file, the read returns at once: a
// FIFO would block the open, a device never ends, a sparse file costs its
// full size in memory.
TEST_F(AtomicFileTest, ReadRefusesWhatIsNoRegularFileAndFilesBeyondTheLimit) {
  // No process holds the FIFO's other end, so a plain blocking open for reading would hang the
  // test here.
  ASSERT_EQ(::mkfifo((folder_ / "fifo").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", folder_ / "zero");
  fs::create_directory(folder_ / "dossier");
  for (const char* name : {"fifo", "zero", "dossier"}) {
    const FileContent read = read_whole_file(folder_ / name, 1024);
    ASSERT_FALSE(read.ok()) << name;
    EXPECT_EQ(read.error(), std::errc::invalid_argument) << name;
    EXPECT_TRUE(is_refused_file(read.error())) << name;
  }

  const fs::path sparse = folder_ / "creux";
  ASSERT_TRUE(write_file_atomically(sparse, std::string_view("")));
  // Grows the file to 1 GiB without writing data. The check below therefore needs
  // kMaxVaultFileBytes to stay under that size.
  fs::resize_file(sparse, std::uintmax_t{1} << 30);
  const FileContent big = read_whole_file(sparse, kMaxVaultFileBytes);
  ASSERT_FALSE(big.ok());
  EXPECT_EQ(big.error(), std::errc::file_too_large);

  // At the limit it reads, one byte past it does not.
  fs::resize_file(sparse, 1024);
  EXPECT_EQ(read_whole_file(sparse, 1024).value(), std::string(1024, '\0'));
  fs::resize_file(sparse, 1025);
  EXPECT_EQ(read_whole_file(sparse, 1024).error(), std::errc::file_too_large);

  const FileContent missing = read_whole_file(folder_ / "absent", 1024);
  ASSERT_FALSE(missing.ok());
  // An absent file is an error but not a refused one, so callers can tell "nothing there" from
  // "something unusable there".
  EXPECT_FALSE(is_refused_file(missing.error()));
}

}  // namespace
}  // namespace orbanite
