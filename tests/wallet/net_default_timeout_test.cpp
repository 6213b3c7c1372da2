// The shared client as the program builds it, with the compiled timeouts.
// Kept alone in its program so that no other test builds the client first.
#include <gtest/gtest.h>

#include <chrono>

#include <gtest/gtest-spi.h>

#include "tests/support/fake_remote.h"
#include "wallet/net/http_client.h"
#include "wallet/net/node_request.h"
#include "wallet/net/ons_directory.h"
#include "wallet/net/settings.h"

namespace orbanite {
namespace {

using namespace std::chrono_literals;

TEST(SharedClient, GivesUpOnAStalledServerAfterFifteenSeconds) {
  const testing::SilentServer silent;
  const auto started = std::chrono::steady_clock::now();
  const auto got = http_client().get("http://" + silent.host() + "/api/info");
  const auto waited = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(got);
  EXPECT_NE(got.error().find("Timeout"), std::string::npos) << got.error();
  EXPECT_GE(waited, 14900ms);
  EXPECT_EQ(default_net_settings().refresh_timeout, 5s);
}

// With the settings left as compiled, the first node request would download
// the directory from the built-in sequencer: the test guard must stop it and
// fail the test, and the request ends in the routing error.
TEST(BuiltInRemotes, AreRefusedLoudlyInTests) {
  ASSERT_FALSE(testing::is_loopback_url(net_settings().ons_base_url + "/directory"));
  Result<std::string> got = fail("not sent");
  EXPECT_NONFATAL_FAILURE(got = node_request("GET", "/info"), "off this machine");
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), kRoutingError);
  std::lock_guard guard(ONS_DIRECTORY().lock);
  EXPECT_TRUE(ONS_DIRECTORY().map.empty());
}

}  // namespace
}  // namespace orbanite
