/*
 * Keeps the process's copy of the ONS directory and answers name lookups from it. A lookup tries
 * the map first, downloads the directory only on a miss, then tries again. Readers and the
 * download share the cell's lock, which the functions here take themselves, so callers must not
 * already hold it.
 */
#include "wallet/net/ons_directory.h"

#include <optional>

#include "primitives/records/wallet_records.h"
#include "wallet/net/body_text.h"
#include "wallet/net/console_line.h"
#include "wallet/net/http_client.h"
#include "wallet/net/settings.h"
#include "wallet/status/status_text.h"

namespace orbanite {
namespace {

// The empty map, made once; it outlives every task that may still use it.
OnsDirectoryCell* init_ons_directory() { return new OnsDirectoryCell; }

// Returns a copy, since a download may clear the map as soon as the lock is released.
std::optional<std::string> lookup(std::string_view name) {
  OnsDirectoryCell& directory = ONS_DIRECTORY();
  std::lock_guard guard(directory.lock);
  const auto found = directory.map.find(std::string(name));
  if (found == directory.map.end()) return std::nullopt;
  return found->second.data_text;
}

}  // namespace

OnsDirectoryCell& ONS_DIRECTORY() {
  static OnsDirectoryCell* const cell = init_ons_directory();
  return *cell;
}

bool fetch_ons_directory() {
  const std::string base = net_settings().ons_base_url;
  auto response = HTTP_CLIENT().get(base + "/directory");
  // Every failure returns before the map is touched, so the previous directory stays usable.
  if (!response || !response->body_complete) return false;
  const std::string text = decode_body_text(std::move(response->body), response->content_type);
  auto read = OnsDirectory::from_json(text);
  if (!read) return false;

  OnsDirectoryCell& directory = ONS_DIRECTORY();
  std::lock_guard guard(directory.lock);
  // Cleared and refilled under one lock, so no reader sees it half filled and names gone from the
  // server disappear.
  directory.map.clear();
  for (auto& [name, data_text] : read->domains) {
    const auto owner = read->owners.find(name);
    // A domain without an owner is left out: three domains with two owners give two entries, and
    // the count printed is 2.
    if (owner == read->owners.end()) continue;
    directory.map[name] = OnsEntry{std::move(data_text), owner->second};
  }
  print_console_line("📖 [ONS] Annuaire téléchargé (" + std::to_string(directory.map.size()) +
                     " domaines) depuis " + base);
  return true;
}

OnsLookup lookup_ons_domain(std::string_view name) {
  if (auto data_text = lookup(name)) return OnsLookup{OnsLookup::State::kFound, std::move(*data_text)};
  set_status_text("🔄 Téléchargement sécurisé de l'annuaire ONS...");
  const bool downloaded = fetch_ons_directory();
  // Tried even after a failed download, as another thread may have filled the map meanwhile. Only
  // a successful download lets a missing name count as not registered.
  if (auto data_text = lookup(name)) return OnsLookup{OnsLookup::State::kFound, std::move(*data_text)};
  return OnsLookup{downloaded ? OnsLookup::State::kNotRegistered : OnsLookup::State::kDirectoryUnavailable, {}};
}

Result<std::string> resolve_ons_domain(std::string_view name) {
  OnsLookup found = lookup_ons_domain(name);
  if (found.state == OnsLookup::State::kFound) return std::move(found.data_text);
  // An unavailable directory gives this same message; a caller that must tell the two apart uses
  // lookup_ons_domain.
  return fail("Le domaine '" + std::string(name) + "' n'existe pas.");
}

}  // namespace orbanite
