#include "wallet/net/node_request.h"

#include <array>
#include <mutex>

#include "wallet/net/body_text.h"
#include "wallet/net/console_line.h"
#include "wallet/net/http_client.h"
#include "wallet/net/onion.h"
#include "wallet/net/refusal_text.h"
#include "wallet/net/ons_directory.h"
#include "wallet/net/relay_route.h"
#include "wallet/status/status_text.h"

namespace orbanite {
namespace {

constexpr std::array<std::string_view, 1> kRelayCandidates = {kRelayDomain};

HttpRequest build_request(std::string_view method, std::string url) {
  HttpRequest request;
  request.url = std::move(url);
  if (method == "POST") {
    request.method = HttpMethod::Post;
    request.headers.emplace_back("Content-Type", "application/json");
  } else if (method == "DELETE") {
    request.method = HttpMethod::Delete;
  } else {
    request.method = HttpMethod::Get;
  }
  return request;
}

// The limits of one exchange beyond the shared client's own.
struct ExchangeLimits {
  bool long_transfer = false;
  std::size_t max_answer_bytes = 0;  // 0: the client's
  TransferPace pace;
};

Result<std::string> node_exchange(std::string_view method, std::string_view path,
                                  std::optional<std::string_view> body, ExchangeLimits limits) {
  OnsDirectoryCell& directory = ONS_DIRECTORY();
  bool empty = false;
  {
    std::lock_guard guard(directory.lock);
    empty = directory.map.empty();
  }
  if (empty) fetch_ons_directory();

  set_status_text("⏳ Routage en oignon via ONS...");

  std::lock_guard guard(directory.lock);
  for (const std::string_view candidate : kRelayCandidates) {
    const auto entry = directory.map.find(std::string(candidate));
    if (entry == directory.map.end()) continue;
    // A host that is not a plain host name or address is not used.
    const auto route = relay_route_from(entry->second.data_text, entry->second.owner_text);
    if (!route) continue;

    HttpRequest request = build_request(method, "http://" + route->node_base + std::string(path));
    request.long_transfer = limits.long_transfer;
    request.max_answer_bytes = limits.max_answer_bytes;
    request.pace = limits.pace;
    if (request.method == HttpMethod::Post && body) {
      auto layer = wrap_onion_layer(std::string(kNodeLocalAddress) + std::string(path), *body, route->relay_key_hex);
      if (!layer) return fail(layer.error());
      request.body = layer->to_json();
      request.url = "http://" + route->node_base + "/relay_onion";
    } else if (request.method == HttpMethod::Post) {
      request.body = std::string();
    }

    auto response = HTTP_CLIENT().send(request);
    if (!response) {
      print_console_line("⚠️ [RESEAU] Erreur de connexion brute avec " + std::string(candidate) + " : " +
                         console_excerpt(response.error()));
      continue;
    }
    // A body that could not be read in full arrives empty and counts as the empty text.
    std::string text = decode_body_text(std::move(response->body), response->content_type);
    if (response->status >= 200 && response->status <= 299) return text;

    print_console_line("⚠️ [RESEAU] Le nœud " + std::string(candidate) + " a rejeté la requête (HTTP " +
                       http_status_text(response->status) + ") : " + console_excerpt(text));
    return fail(refusal_text("❌ Rejeté par le Nœud : ", text, response->status));
  }
  return fail(std::string(kRoutingError));
}

}  // namespace

Result<std::string> node_request(std::string_view method, std::string_view path, std::optional<std::string_view> body) {
  return node_exchange(method, path, body, ExchangeLimits{});
}

Result<std::string> node_download(std::string_view path, std::size_t max_answer_bytes, TransferPace pace) {
  return node_exchange("GET", path, std::nullopt, ExchangeLimits{true, max_answer_bytes, pace});
}

}  // namespace orbanite
