/*
 * Covers how a relay's registry text becomes a route. relay_host_of cuts the text at its last
 * colon, is_acceptable_relay_host decides whether what remains may be used as a host, and
 * relay_route_from joins both steps, giving a node base and a key or no route.
 */
#include "wallet/net/relay_route.h"

#include <gtest/gtest.h>

#include <string>

namespace orbanite {
namespace {

TEST(RelayRoute, HostIsTheDataTextUpToItsLastColon) {
  const struct {
    std::string data_text;
    std::string host;
  } cases[] = {
      {"10.0.0.7:8100|00ff", "10.0.0.7"},                // the registry's "address|key" form: port dropped
      {"10.0.0.7:8100", "10.0.0.7"},
      {"seed.example", "seed.example"},                 // no colon: the whole text
      {"127.0.0.1:5000:relay", "127.0.0.1:5000"},       // one more field keeps the port
      {"a:b:c", "a:b"},
      {"[::1]:8100:x", "[::1]:8100"},
      {"", ""},
  };
  // The cut looks at colons only and validates nothing: "a:b:c" gives "a:b", and an empty text
  // gives an empty host.
  for (const auto& c : cases) EXPECT_EQ(relay_host_of(c.data_text), c.host) << c.data_text;
}

TEST(RelayRoute, AcceptsOnlyPlainHostsAndAddressesWithAnOptionalPort) {
  // Ports stop at 65535 and may not be empty after a colon. Bracketed addresses allow one "::", at
  // most eight groups of up to four hex digits, and a full dotted IPv4 tail. The case with a NUL
  // passes its length explicitly, as a plain literal would end at "ho" and be accepted.
  const struct {
    std::string host;
    bool accepted;
  } cases[] = {
      {"seed.example", true},
      {"node-1.seed.example", true},
      {"127.0.0.1", true},
      {"127.0.0.1:8080", true},
      {"localhost:1", true},
      {"[::1]", true},
      {"[::1]:80", true},
      {"[2001:db8::7]:65535", true},
      {"[::ffff:127.0.0.1]", true},
      {"", false},
      {"127.0.0.1:8080/evil", false},
      {"host/path", false},
      {"host?q", false},
      {"host#frag", false},
      {"user@host", false},
      {"user@127.0.0.1:8080", false},
      {"host name", false},
      {"host\tname", false},
      {"host\n", false},
      {std::string("ho\0st", 5), false},
      {"host\x01", false},
      {"host\x7f", false},
      {"host:", false},
      {"host:65536", false},
      {"host:80a", false},
      {"host:-1", false},
      {":80", false},
      {"-host.example", false},
      {"host-.example", false},
      {"a..b", false},
      {".a", false},
      {"[::1", false},
      {"[::1]x", false},
      {"[::1]:", false},
      {"[]", false},
      {"[g::1]", false},
      {"[::1%eth0]", false},
      {"[::::1]", false},
      {"[1:2:3:4:5:6:7:8:9]", false},
      {"[1::2::3]", false},
      {"[::1.2.3]", false},
      {"[12345::1]", false},
      {"h\xc3\xa9te", false},
      {"host\\x", false},
      {"host%2F", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_acceptable_relay_host(c.host), c.accepted) << "'" << c.host << "'";
}

TEST(RelayRoute, FormsTheNodeBaseAndKeepsTheOwnerTextAsKey) {
  // The last colon stands before "relay", so the port stays in the host, and "/api" is appended to
  // that.
  const auto route = relay_route_from("127.0.0.1:5000:relay", "abcd");
  ASSERT_TRUE(route);
  EXPECT_EQ(route->host, "127.0.0.1:5000");
  EXPECT_EQ(route->node_base, "127.0.0.1:5000/api");
  EXPECT_EQ(route->relay_key_hex, "abcd");

  // Cutting ":1" leaves "evil/x", whose slash is refused; the empty text leaves an empty host,
  // refused too.
  EXPECT_FALSE(relay_route_from("evil/x:1", "abcd"));
  EXPECT_FALSE(relay_route_from("", "abcd"));
}

}  // namespace
}  // namespace orbanite
