// The way to the node, read from the directory entry of the relay name: the
// host from the data text, the relay's Kyber key from the owner text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orbanite {

inline constexpr std::string_view kRelayDomain = "seed.orba";

struct RelayRoute {
  std::string host;           // "host" or "host:port"
  std::string node_base;      // host followed by "/api"
  std::string relay_key_hex;  // the owner text, unchecked here
};

// The data text up to, not including, its last ":"; the whole text when it
// holds none. "ip:port" thus leaves the ip, "ip:port:x" keeps the port.
std::string_view relay_host_of(std::string_view data_text);

// A host name, IPv4 address or bracketed IPv6 address, with an optional
// ":port". The host is remote data pasted into URLs, so nothing that could
// end the authority part ("/", "?", "#", "@", spaces, controls) gets through.
bool is_acceptable_relay_host(std::string_view host);

// nullopt when the host is not acceptable.
std::optional<RelayRoute> relay_route_from(std::string_view data_text, std::string_view owner_text);

}  // namespace orbanite
