/*
 * Pins the French text and the numeric kind of the wallet's errors, and checks that error_from_str
 * turns a message into a failed result that carries it unchanged. Expected lines are written out
 * in full, so a change of emoji, spacing or wording shows as a mismatch.
 */
#include "wallet/error/app_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace orbanite {
namespace {

struct LineCase {
  AppError error;
  std::string line;
};

TEST(AppError, EachCaseGivesItsFrenchLine) {
  const std::vector<LineCase> cases = {
      {AppError::crypto("Échec du chiffrement AES-256-GCM"), "🔒 Erreur Cryptographique : Échec du chiffrement AES-256-GCM"},
      {AppError::network("délai dépassé"), "🧅 Erreur Réseau Tor : délai dépassé"},
      {AppError::vault("Fichier corrompu ou incomplet."), "🏦 Erreur Coffre-Fort : Fichier corrompu ou incomplet."},
      {AppError::data("ligne 1, colonne 3"), "🧩 Erreur Données : ligne 1, colonne 3"},
      {AppError::crypto(""), "🔒 Erreur Cryptographique : "},
      {AppError::vault(""), "🏦 Erreur Coffre-Fort : "},
  };
  // Text is asked of a const object and then of an rvalue, so a to_text that reuses the message's
  // storage must still give the same line. The copy leaves the table's entry intact.
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.to_text(), c.line);
    AppError consumed = c.error;
    EXPECT_EQ(std::move(consumed).to_text(), c.line);
  }
}

TEST(AppError, CaseNumbersFollowTheDeclarationOrder) {
  EXPECT_EQ(static_cast<int>(AppError::crypto("").kind()), 0);
  EXPECT_EQ(static_cast<int>(AppError::network("").kind()), 1);
  EXPECT_EQ(static_cast<int>(AppError::io(std::error_code()).kind()), 2);
  EXPECT_EQ(static_cast<int>(AppError::vault("").kind()), 3);
  EXPECT_EQ(static_cast<int>(AppError::data("").kind()), 4);
}

TEST(AppError, IoShowsTheSystemDescriptionAndNumber) {
  // ENOENT and EACCES are 2 and 13 on Linux; the description in the middle is the system
  // category's own message, not wallet text.
  EXPECT_EQ(AppError::io(std::error_code(ENOENT, std::system_category())).to_text(),
            "💾 Erreur Disque/Fichier : No such file or directory (os error 2)");
  EXPECT_EQ(AppError::io(std::error_code(EACCES, std::system_category())).to_text(),
            "💾 Erreur Disque/Fichier : Permission denied (os error 13)");
}

TEST(ErrorFromStr, CopiesAnyMessageIntoTheFailure) {
  for (std::string message : {"Clé publique invalide", "", "❌ Mot de passe incorrect"}) {
    auto result = error_from_str(message);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), message);
  }
}

}  // namespace
}  // namespace orbanite
