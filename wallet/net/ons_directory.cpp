#include "wallet/net/ons_directory.h"

#include <optional>

#include "primitives/json/reader.h"
#include "primitives/records/wallet_records.h"
#include "wallet/net/body_text.h"
#include "wallet/net/console_line.h"
#include "wallet/net/http_client.h"
#include "wallet/net/settings.h"
#include "wallet/status/status_text.h"

namespace orbanite {
namespace {

std::optional<TextMap> read_text_map(const json::Value& value) {
  if (!value.is_object()) return std::nullopt;
  TextMap map;
  for (const auto& member : value.members()) {
    const auto text = member.value.get_text();
    if (!text) return std::nullopt;
    map[std::string(member.key())] = std::string(*text);
  }
  return map;
}

// Both maps are required, in the object form or the two-element array form.
std::optional<OnsDirectory> read_directory(std::string_view text) {
  auto parsed = json::parse(text);
  if (!parsed) return std::nullopt;
  const json::Value* domains = nullptr;
  const json::Value* owners = nullptr;
  if (parsed->is_object()) {
    domains = parsed->find("domains");
    owners = parsed->find("owners");
  } else if (parsed->is_array() && parsed->size() == 2) {
    domains = &(*parsed)[0];
    owners = &(*parsed)[1];
  }
  if (!domains || !owners) return std::nullopt;
  auto domain_map = read_text_map(*domains);
  auto owner_map = read_text_map(*owners);
  if (!domain_map || !owner_map) return std::nullopt;
  return OnsDirectory{std::move(*domain_map), std::move(*owner_map)};
}

std::optional<std::string> lookup(std::string_view name) {
  OnsDirectoryCell& directory = ONS_DIRECTORY();
  std::lock_guard guard(directory.lock);
  const auto found = directory.map.find(std::string(name));
  if (found == directory.map.end()) return std::nullopt;
  return found->second.data_text;
}

}  // namespace

OnsDirectoryCell& ONS_DIRECTORY() {
  static auto* cell = new OnsDirectoryCell;
  return *cell;
}

void fetch_ons_directory() {
  const std::string base = net_settings().ons_base_url;
  auto response = http_client().get(base + "/directory");
  if (!response) return;
  const std::string text = decode_body_text(std::move(response->body), response->content_type);
  auto read = read_directory(text);
  if (!read) return;

  OnsDirectoryCell& directory = ONS_DIRECTORY();
  std::lock_guard guard(directory.lock);
  directory.map.clear();
  for (auto& [name, data_text] : read->domains) {
    const auto owner = read->owners.find(name);
    if (owner == read->owners.end()) continue;
    directory.map[name] = OnsEntry{std::move(data_text), owner->second};
  }
  print_console_line("📖 [ONS] Annuaire téléchargé (" + std::to_string(directory.map.size()) +
                     " domaines) depuis " + base);
}

Result<std::string> resolve_ons_domain(std::string_view name) {
  if (auto data_text = lookup(name)) return std::move(*data_text);
  set_status_text("🔄 Téléchargement sécurisé de l'annuaire ONS...");
  fetch_ons_directory();
  if (auto data_text = lookup(name)) return std::move(*data_text);
  return fail("Le domaine '" + std::string(name) + "' n'existe pas.");
}

}  // namespace orbanite
