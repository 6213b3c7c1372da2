// A fresh data folder per test: XDG_DATA_HOME and HOME point into a new
// temporary folder for the life of the object, so no test sees another's
// wallets or the user's own. The folder is removed at the end.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace orbanite::testing {

class TempDataDir {
 public:
  TempDataDir();
  ~TempDataDir();
  TempDataDir(const TempDataDir&) = delete;
  TempDataDir& operator=(const TempDataDir&) = delete;

  // The temporary root; XDG_DATA_HOME is <root>/data, HOME is <root>/home.
  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path data_home() const { return root_ / "data"; }
  std::filesystem::path home() const { return root_ / "home"; }
  // <data home>/orbanite_wallet (not created).
  std::filesystem::path wallet_folder() const { return data_home() / "orbanite_wallet"; }

  // Writes a file in the wallet folder, creating the folder when missing.
  void put_wallet_file(const std::string& name, const std::string& content) const;
  // The content of a file in the wallet folder; empty when absent.
  std::string wallet_file(const std::string& name) const;

 private:
  std::filesystem::path root_;
  std::optional<std::string> saved_xdg_;
  std::optional<std::string> saved_home_;
};

// Test fixture: every test of the suite runs in its own data folder, with
// "Principal" as the current wallet.
class TempDataDirTest : public ::testing::Test {
 protected:
  TempDataDirTest();
  TempDataDir data_dir_;
};

}  // namespace orbanite::testing
