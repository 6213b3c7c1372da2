/*
 * Checks a wallet name from the cheapest test to the dearest, stopping at the first broken rule
 * with its message. The scan works on decoded code points, not bytes.
 */
#include "wallet/files/wallet_name.h"

#include <cstdint>

#include "primitives/common/utf8.h"

namespace orbanite {

Result<void> check_wallet_name(std::string_view name) {
  if (name.empty()) return fail("❌ Le nom du portefeuille est vide.");
  // Counts bytes: the limit is 255 - 18 = 237, so 118 two-byte "é" fit and 119 do not.
  if (name.size() > kMaxWalletNameBytes) {
    return fail("❌ Nom de portefeuille trop long (" + std::to_string(kMaxWalletNameBytes) + " octets au plus).");
  }
  if (name.front() == '.') return fail("❌ Le nom du portefeuille ne peut pas commencer par un point.");
  for (std::size_t i = 0; i < name.size();) {
    std::uint32_t code_point = 0;
    // Also advances `i`, hence the loop header without a step.
    if (!utf8_next_code_point(name, i, code_point)) return fail("❌ Nom de portefeuille invalide : texte UTF-8 incorrect.");
    if (code_point == '/' || code_point == '\\') {
      return fail("❌ Nom de portefeuille invalide : les caractères / et \\ sont interdits.");
    }
    if (code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F)) {
      return fail("❌ Nom de portefeuille invalide : caractères de contrôle interdits.");
    }
  }
  return {};
}

}  // namespace orbanite
