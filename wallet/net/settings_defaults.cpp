// The compiled defaults of the remote settings, alone in their own unit: the
// whole-program test build links its own copy of this file, compiled with
// ORBANITE_LOOPBACK_DEFAULTS, in place of the library's.
#include "wallet/net/settings.h"

namespace orbanite {
namespace {

#ifdef ORBANITE_LOOPBACK_DEFAULTS
// The port the whole-program tests start their fake remote parties on.
constexpr const char* kDefaultOnsBase = "http://127.0.0.1:18100/ons";
constexpr const char* kDefaultTickerBase = "http://127.0.0.1:18100";
#else
constexpr const char* kDefaultOnsBase = "http://seed.orbanite.network/ons";
constexpr const char* kDefaultTickerBase = "https://api.binance.com";
#endif

}  // namespace

NetSettings default_net_settings() {
  NetSettings settings;
  settings.ons_base_url = kDefaultOnsBase;
  settings.price_ticker_base_url = kDefaultTickerBase;
  return settings;
}

}  // namespace orbanite
