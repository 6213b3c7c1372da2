/*
 * Redirects the process's data and home folders into a fresh temporary tree and undoes this on
 * destruction. The constructor saves both variables before changing them, and the file helpers
 * work under the new tree. The environment belongs to the whole process, so two of these objects
 * must be destroyed in reverse order of creation, or the older values are not what remains.
 */
#include "tests/support/temp_data_dir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/stat.h>

#include "wallet/files/active_wallet.h"

namespace orbanite::testing {

namespace {

// Copies the value, since a later setenv() may invalidate the pointer from getenv(). An unset
// variable gives nullopt, which keeps it apart from one set to an empty string.
std::optional<std::string> read_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

void restore_env(const char* name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name, value->c_str(), 1);
  } else {
    ::unsetenv(name);
  }
}

}  // namespace

TempDataDir::TempDataDir() : saved_xdg_(read_env("XDG_DATA_HOME")), saved_home_(read_env("HOME")) {
  std::string pattern = (std::filesystem::temp_directory_path() / "orbanite-test-XXXXXX").string();
  // mkdtemp() replaces the X's in place, so on success `pattern` holds the real folder name.
  if (::mkdtemp(pattern.data()) == nullptr) {
    // Going on would leave XDG_DATA_HOME and HOME as they are, and the test
    // would create and delete wallets in the user's own folder.
    throw std::runtime_error("cannot create a temporary data folder in " + pattern);
  }
  root_ = pattern;
  std::filesystem::create_directories(data_home());
  std::filesystem::create_directories(home());
  ::setenv("XDG_DATA_HOME", data_home().c_str(), 1);
  ::setenv("HOME", home().c_str(), 1);
}

TempDataDir::~TempDataDir() {
  restore_env("XDG_DATA_HOME", saved_xdg_);
  restore_env("HOME", saved_home_);
  if (root_.empty()) return;
  std::error_code ignored;
  // Tests may leave folders without write permission behind.
  for (auto it = std::filesystem::recursive_directory_iterator(root_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // The mode is changed before the iterator steps into the folder, so it can be listed and
    // remove_all() can delete its entries. Symlinks are left out because chmod() follows them and
    // would alter a folder outside the tree.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) ::chmod(it->path().c_str(), 0700);
  }
  std::filesystem::remove_all(root_, ignored);
}

void TempDataDir::put_wallet_file(const std::string& name, const std::string& content) const {
  std::filesystem::create_directories(wallet_folder());
  std::ofstream out(wallet_folder() / name, std::ios::binary | std::ios::trunc);
  out << content;
  // A failure here ends this helper but not the calling test, which goes on to its next statement.
  ASSERT_TRUE(out.good()) << "cannot write " << name;
}

std::string TempDataDir::wallet_file(const std::string& name) const {
  std::ifstream in(wallet_folder() / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// data_dir_ is constructed before this body runs, so the environment already points at the
// temporary tree when the wallet is set.
TempDataDirTest::TempDataDirTest() { (void)set_active_wallet("Principal"); }

}  // namespace orbanite::testing
