/*
 * Turns the text of a directory entry into the route to the relay. relay_route_from cuts the host
 * off the data text, has it checked and only then builds the strings, so a refused host yields no
 * route at all. The check branches on the first character: "[" leads to the IPv6 test, anything
 * else to the host name test, and either may be followed by a port.
 */
#include "wallet/net/relay_route.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <string>

#include "primitives/common/text.h"

namespace orbanite {
namespace {

bool is_alnum(char c) { return is_ascii_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Five characters at most, so "000080" fails whatever its value.
bool is_port(std::string_view text) { return text.size() <= 5 && parse_decimal(text, 65535).has_value(); }

// Dot-separated labels of letters, digits and inner hyphens (an IPv4
// address is one such name).
bool is_host_name(std::string_view text) {
  if (text.empty() || text.size() > 253) return false;
  std::size_t label = 0;
  char previous = '.';
  for (char c : text) {
    if (c == '.') {
      if (label == 0 || previous == '-') return false;
      label = 0;
    } else if (is_alnum(c) || c == '-') {
      if (c == '-' && label == 0) return false;
      if (++label > 63) return false;
    } else {
      return false;
    }
    previous = c;
  }
  // The loop judges a label when a dot ends it; the last label is judged here, so "a." and "a-"
  // both fail.
  return label > 0 && previous != '-';
}

// An IPv6 address in brackets, in a form the system itself reads (no zone).
bool is_bracketed_ipv6(std::string_view text) {
  if (text.size() < 4 || text.front() != '[' || text.back() != ']') return false;
  const std::string_view inside = text.substr(1, text.size() - 2);
  if (inside.size() > INET6_ADDRSTRLEN) return false;
  for (char c : inside) {
    if (c != ':' && c != '.' && hex_digit_value(c) < 0) return false;
  }
  in6_addr address{};
  // inet_pton reads up to a terminating NUL, which a view into the brackets does not have, hence
  // the copy.
  return ::inet_pton(AF_INET6, std::string(inside).c_str(), &address) == 1;
}

}  // namespace

std::string_view relay_host_of(std::string_view data_text) {
  const std::size_t last_colon = data_text.rfind(':');
  return last_colon == std::string_view::npos ? data_text : data_text.substr(0, last_colon);
}

bool is_acceptable_relay_host(std::string_view host) {
  std::string_view address = host;
  if (!host.empty() && host.front() == '[') {
    const std::size_t close = host.find(']');
    if (close == std::string_view::npos) return false;
    address = host.substr(0, close + 1);
    const std::string_view rest = host.substr(close + 1);
    if (!rest.empty() && (rest.front() != ':' || !is_port(rest.substr(1)))) return false;
    return is_bracketed_ipv6(address);
  }
  const std::size_t colon = host.find(':');
  if (colon != std::string_view::npos) {
    // Everything after the first colon must be a port, so an IPv6 address without brackets fails:
    // "::1" leaves ":1" here.
    if (!is_port(host.substr(colon + 1))) return false;
    address = host.substr(0, colon);
  }
  return is_host_name(address);
}

std::optional<RelayRoute> relay_route_from(std::string_view data_text, std::string_view owner_text) {
  const std::string_view host = relay_host_of(data_text);
  if (!is_acceptable_relay_host(host)) return std::nullopt;
  RelayRoute route;
  route.host = std::string(host);
  route.node_base = route.host + "/api";
  route.relay_key_hex = std::string(owner_text);
  return route;
}

}  // namespace orbanite
