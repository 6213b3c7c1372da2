// The wallet's only road to the node. The host and the relay key come from
// the directory entry "seed.orba". Requests without a body go straight to
// http://{host}/api{path}; a POST with a body is sealed in one onion layer and
// posted to http://{host}/api/relay_onion. The directory lock is held from the
// relay lookup until the answer has been read, so the node requests of the
// whole process run one at a time, in the order they asked.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "primitives/common/result.h"
#include "wallet/net/http_client.h"

namespace orbanite {

inline constexpr std::string_view kRoutingError =
    "❌ Impossible de router la transaction : Vérifiez que le Séquenceur ONS tourne et contient seed.orba.";

// method: "GET", "POST" or "DELETE" (any other text is sent as a GET); path
// begins with "/" and may carry a query. The body text of a 2xx answer, or
// "❌ Rejeté par le Nœud : {}" with the answer's body ("HTTP {status}" when
// it is empty), the routing error, or the onion layer's own error.
Result<std::string> node_request(std::string_view method, std::string_view path,
                                 std::optional<std::string_view> body = std::nullopt);

// The slowest download node_download takes. It holds every node request of
// the process while it runs, so a node that trickles must not hold them for
// ever: 32 KiB/s (a 256 kbit/s line) over every 30 s, and in all a minute
// plus the answer's size at that rate.
inline constexpr TransferPace kNodeDownloadPace{std::chrono::seconds(30), 32 * 1024, std::chrono::seconds(60)};

// A GET of node_request's whose answer may be long (the chain download):
// the request timeout bounds the connection and every silence, `pace` the
// whole transfer, and the answer may reach `max_answer_bytes`. A download
// that falls short of the pace is a failed request: the routing error.
Result<std::string> node_download(std::string_view path, std::size_t max_answer_bytes,
                                  TransferPace pace = kNodeDownloadPace);

}  // namespace orbanite
