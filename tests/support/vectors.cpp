/*
 * Resolves vector file names against one folder and reads the files whole, as raw bytes.
 */
#include "tests/support/vectors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace orbanite::testing {

std::filesystem::path vectors_dir() {
  // A variable that is set but empty counts as unset.
  if (const char* dir = std::getenv("ORBANITE_TEST_VECTORS_DIR"); dir && *dir) return dir;
  return ORBANITE_TEST_VECTORS_DEFAULT;
}

std::filesystem::path vector_path(const std::string& file_name) { return vectors_dir() / file_name; }

std::string read_vector_file(const std::string& file_name) {
  std::ifstream in(vector_path(file_name), std::ios::binary);
  if (!in) {
    // This failure does not stop the test: the caller goes on with an empty string and must cope
    // with it.
    ADD_FAILURE() << "cannot read vector file " << vector_path(file_name);
    return {};
  }
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace orbanite::testing
