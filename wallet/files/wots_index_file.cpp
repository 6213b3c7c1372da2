/*
 * Stores a WOTS index as decimal text and reads it back, for a wallet name or for a key set; both
 * kinds share two helpers and differ only in the path passed in. Saving reports its failures,
 * while loading falls back to the caller's value.
 */
#include "wallet/files/wots_index_file.h"

#include <string>

#include "primitives/common/text.h"
#include "wallet/error/app_error.h"
#include "wallet/files/active_wallet.h"
#include "wallet/files/atomic_file.h"
#include "wallet/files/wallet_paths.h"

namespace orbanite {

std::optional<std::uint32_t> parse_wots_index(std::string_view text) {
  text = trim_ascii_whitespace(text);
  if (text.starts_with('+')) text.remove_prefix(1);
  // The upper bound keeps the cast below from losing bits.
  const auto value = parse_decimal(text, UINT32_MAX);
  if (!value) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

namespace {

// Writes the index even when it is lower than the stored one: callers must load and compare first,
// as record_burn does.
Result<void> save_index_file(const Result<std::filesystem::path>& path, std::uint32_t index) {
  if (!path) return fail("❌ Index WOTS non enregistré : " + path.error());
  if (const FileStatus written = write_file_atomically(*path, std::to_string(index)); !written) {
    return fail("❌ Index WOTS non enregistré : " + os_error_text(written.error()));
  }
  return {};
}

// With given 5, a stored 9 gives 9 and a stored 3 gives 5; a missing, unreadable or malformed file
// also gives 5, with no sign of which it was.
std::uint32_t load_index_file(const Result<std::filesystem::path>& path, std::uint32_t given) {
  if (!path) return given;
  const FileContent text = read_whole_file(*path, kMaxWotsIndexFileBytes);
  if (!text) return given;
  auto stored = parse_wots_index(*text);
  if (!stored) return given;
  return *stored > given ? *stored : given;
}

}  // namespace

Result<void> save_wots_index(std::string_view wallet, std::uint32_t index) {
  return save_index_file(wots_index_path(wallet), index);
}

std::uint32_t load_wots_index(std::string_view wallet, std::uint32_t given) {
  return load_index_file(wots_index_path(wallet), given);
}

std::uint32_t load_wots_index(std::uint32_t given) { return load_wots_index(get_active_wallet(), given); }

Result<void> save_key_set_index(std::string_view key_set, std::uint32_t index) {
  return save_index_file(key_set_index_path(key_set), index);
}

std::uint32_t load_key_set_index(std::string_view key_set, std::uint32_t given) {
  return load_index_file(key_set_index_path(key_set), given);
}

}  // namespace orbanite
