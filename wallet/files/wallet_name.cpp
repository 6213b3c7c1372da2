#include "wallet/files/wallet_name.h"

#include <cstdint>

namespace orbanite {

namespace {

// Decodes one UTF-8 sequence at `i`; false on a malformed, overlong or
// surrogate sequence.
bool next_code_point(std::string_view text, std::size_t& i, std::uint32_t& code_point) {
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
  std::uint8_t lead = byte(i);
  std::size_t length;
  std::uint32_t value;
  if (lead < 0x80) {
    code_point = lead;
    ++i;
    return true;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    value = lead & 0x07;
  } else {
    return false;
  }
  if (i + length > text.size()) return false;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return false;
    value = (value << 6) | (byte(i + k) & 0x3F);
  }
  static constexpr std::uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kMinimum[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
  code_point = value;
  i += length;
  return true;
}

}  // namespace

Result<void> check_wallet_name(std::string_view name) {
  if (name.empty()) return fail("❌ Le nom du portefeuille est vide.");
  if (name.size() > kMaxWalletNameBytes) {
    return fail("❌ Nom de portefeuille trop long (" + std::to_string(kMaxWalletNameBytes) + " octets au plus).");
  }
  if (name.front() == '.') return fail("❌ Le nom du portefeuille ne peut pas commencer par un point.");
  for (std::size_t i = 0; i < name.size();) {
    std::uint32_t code_point = 0;
    if (!next_code_point(name, i, code_point)) return fail("❌ Nom de portefeuille invalide : texte UTF-8 incorrect.");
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
