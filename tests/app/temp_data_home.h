// A fresh data folder for one test: XDG_DATA_HOME points into it while the
// object lives, so wallet files land nowhere else.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace orbanite::app::testing {

// Creates a randomly named folder under the system's temporary directory, and on destruction
// restores the environment and deletes the folder. The variable belongs to the whole process, so
// objects whose lifetimes overlap must end in reverse order of creation.
class TempDataHome {
 public:
  TempDataHome() {
    std::random_device random;
    root_ = std::filesystem::temp_directory_path() / ("orbanite-app-test-" + std::to_string(random()));
    std::filesystem::create_directories(root_);
    const char* previous = std::getenv("XDG_DATA_HOME");
    // Copied, since a later setenv may invalidate the pointer from getenv.
    if (previous) previous_ = previous;
    had_previous_ = previous != nullptr;
    setenv("XDG_DATA_HOME", root_.c_str(), 1);
  }
  ~TempDataHome() {
    if (had_previous_) {
      setenv("XDG_DATA_HOME", previous_.c_str(), 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
    // The error_code overload reports failure without throwing, which a destructor must not do.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  TempDataHome(const TempDataHome&) = delete;
  TempDataHome& operator=(const TempDataHome&) = delete;

  std::filesystem::path wallet_folder() const { return root_ / "orbanite_wallet"; }
  void write_wallet_file(const std::string& name, const std::string& content) const {
    // An ofstream does not create missing folders.
    std::filesystem::create_directories(wallet_folder());
    std::ofstream(wallet_folder() / name, std::ios::binary) << content;
  }
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
  std::string previous_;
  bool had_previous_ = false;
};

}  // namespace orbanite::app::testing
