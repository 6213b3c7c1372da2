// The shared client as the program builds it, with the compiled timeouts.
// Kept alone in its program so that no other test builds the client first.
#include <gtest/gtest.h>

#include <chrono>

#include "tests/support/fake_remote.h"
#include "wallet/net/http_client.h"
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

}  // namespace
}  // namespace orbanite
