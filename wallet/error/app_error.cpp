/*
 * Turns system error numbers and typed vault errors into one-line texts. The errno overload wraps
 * its number in the system category, so both forms share one format, such as "No such file or
 * directory (os error 2)" for 2 on Linux.
 */
#include "wallet/error/app_error.h"

#include <cstring>

namespace orbanite {

std::string os_error_text(const std::error_code& error) {
  return error.message() + " (os error " + std::to_string(error.value()) + ")";
}

std::string os_error_text(int errno_value) {
  return os_error_text(std::error_code(errno_value, std::system_category()));
}

namespace {

std::string_view prefix_of(AppError::Kind kind) {
  switch (kind) {
    case AppError::Kind::Crypto: return "🔒 Erreur Cryptographique : ";
    case AppError::Kind::Network: return "🧅 Erreur Réseau Tor : ";
    case AppError::Kind::Io: return "💾 Erreur Disque/Fichier : ";
    case AppError::Kind::Vault: return "🏦 Erreur Coffre-Fort : ";
    case AppError::Kind::Data: return "🧩 Erreur Données : ";
  }
  // Reached only by a value outside the enumerators; the line is then the bare detail.
  return {};
}

}  // namespace

std::string AppError::to_text() const& {
  std::string line(prefix_of(kind_));
  line += detail_;
  return line;
}

// For an expiring error: the detail is emptied once copied into the line.
std::string AppError::to_text() && {
  std::string line(prefix_of(kind_));
  line += detail_;
  detail_.clear();
  return line;
}

Result<std::string> error_from_str(std::string_view message) {
  return fail(std::string(message));
}

}  // namespace orbanite
