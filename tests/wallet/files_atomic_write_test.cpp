#include "wallet/files/atomic_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

#include "tests/support/temp_data_dir.h"

namespace orbanite {
namespace {

namespace fs = std::filesystem;
using testing::TempDataDirTest;

class AtomicFileTest : public TempDataDirTest {
 protected:
  AtomicFileTest() { fs::create_directories(folder_); }

  std::vector<std::string> folder_entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
    return names;
  }
  mode_t mode_of(const fs::path& path) const {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
  }

  fs::path folder_ = data_dir_.wallet_folder();
};

TEST_F(AtomicFileTest, ReplacesTheContentWithAPrivateFileAndLeavesNoTemporary) {
  const fs::path target = folder_ / "Principal.cache";
  ::umask(0);  // the mode must not depend on the creation mask
  ASSERT_FALSE(write_file_atomically(target, std::string_view("première version, plus longue")));
  ASSERT_FALSE(write_file_atomically(target, std::string_view("seconde")));
  EXPECT_EQ(data_dir_.wallet_file("Principal.cache"), "seconde");
  EXPECT_EQ(mode_of(target), 0600u);
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"Principal.cache"});

  ASSERT_FALSE(write_file_atomically(target, std::string_view("")));
  EXPECT_EQ(data_dir_.wallet_file("Principal.cache"), "");
}

TEST_F(AtomicFileTest, AnOpenReaderKeepsTheWholeOldContent) {
  const fs::path target = folder_ / "Principal.wots";
  ASSERT_FALSE(write_file_atomically(target, std::string_view("41")));
  std::ifstream reader(target);
  ASSERT_FALSE(write_file_atomically(target, std::string_view("42")));
  std::string seen;
  reader >> seen;
  EXPECT_EQ(seen, "41");
  EXPECT_EQ(data_dir_.wallet_file("Principal.wots"), "42");
}

TEST_F(AtomicFileTest, FailureLeavesTheTargetAndTheFolderAsTheyWere) {
  // The target is a folder: the rename fails after the temporary was written.
  fs::create_directories(folder_ / "occupé" / "dedans");
  auto error = write_file_atomically(folder_ / "occupé", std::string_view("x"));
  EXPECT_TRUE(error);
  EXPECT_TRUE(fs::is_directory(folder_ / "occupé" / "dedans"));
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"occupé"});

  auto missing = write_text_file(folder_ / "absent" / "f.json", "x");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
}

// A new wallet's vault must never replace an existing one.
TEST_F(AtomicFileTest, CreateRefusesAnExistingTargetAndKeepsIt) {
  const fs::path target = folder_ / "Principal.vault";
  ASSERT_FALSE(create_file_atomically(target, as_bytes("premier")));
  auto again = create_file_atomically(target, as_bytes("second"));
  EXPECT_EQ(again, std::errc::file_exists);
  EXPECT_EQ(data_dir_.wallet_file("Principal.vault"), "premier");
  EXPECT_EQ(mode_of(target), 0600u);
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"Principal.vault"});
}

TEST_F(AtomicFileTest, ReadGivesTheBytesOrTheSystemError) {
  const std::string binary("\x00\x01\xff zéro", 9);
  ASSERT_FALSE(write_file_atomically(folder_ / "f.bin", std::string_view(binary)));
  auto read = read_text_file(folder_ / "f.bin");
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(*read, binary);

  auto missing = read_text_file(folder_ / "absent");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace orbanite
