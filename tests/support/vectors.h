// Where the vector tests find their files: the folder named by
// ORBANITE_TEST_VECTORS_DIR when set, else the project's tests/vectors/.
#pragma once

#include <filesystem>
#include <string>

namespace orbanite::testing {

std::filesystem::path vectors_dir();
std::filesystem::path vector_path(const std::string& file_name);
// The whole file; fails the current test when it cannot be read.
std::string read_vector_file(const std::string& file_name);

}  // namespace orbanite::testing
