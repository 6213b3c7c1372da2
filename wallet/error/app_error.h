// The typed error of the vault file operations. It never leaves them: each
// turns it into its one French line with to_text() before returning.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

#include "primitives/common/result.h"

namespace orbanite {

// "{description} (os error {number})", the form every file failure of the
// wallet core shows.
std::string os_error_text(const std::error_code& error);
std::string os_error_text(int errno_value);

class AppError {
 public:
  // The case number is the declaration order.
  enum class Kind : std::uint8_t { Crypto = 0, Network = 1, Io = 2, Vault = 3, Data = 4 };

  static AppError crypto(std::string detail) { return {Kind::Crypto, std::move(detail)}; }
  static AppError network(std::string detail) { return {Kind::Network, std::move(detail)}; }
  static AppError io(const std::error_code& error) { return {Kind::Io, os_error_text(error)}; }
  static AppError vault(std::string detail) { return {Kind::Vault, std::move(detail)}; }
  // `json_error` is the JSON reader's description of what failed and where.
  static AppError data(std::string json_error) { return {Kind::Data, std::move(json_error)}; }

  Kind kind() const { return kind_; }
  const std::string& detail() const { return detail_; }

  // The error's line: its emoji prefix, then the detail.
  std::string to_text() &&;
  std::string to_text() const&;

 private:
  AppError(Kind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}

  Kind kind_;
  std::string detail_;
};

// The failure side of a text result, carrying a copy of `message`.
Result<std::string> error_from_str(std::string_view message);

}  // namespace orbanite
