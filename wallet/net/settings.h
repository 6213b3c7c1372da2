// The built-in remote addresses and request timeouts. There is no
// configuration file and no user option: the program runs on the compiled
// defaults, and tests replace the whole value before any request is made.
#pragma once

#include <chrono>
#include <string>

namespace orbanite {

struct NetSettings {
  // Name-service sequencer, without a trailing "/": "{}/directory",
  // "{}/balance/{}" and "{}/send" are formed from it.
  std::string ons_base_url;
  // Scheme and host of the exchange ticker; the path and query are fixed.
  std::string price_ticker_base_url;
  // The shared client's timeout, and that of the balance refresh's own clients.
  std::chrono::milliseconds request_timeout{15'000};
  std::chrono::milliseconds refresh_timeout{5'000};
};

// The compiled defaults (loopback addresses when built with
// ORBANITE_LOOPBACK_DEFAULTS, for whole-program tests).
NetSettings default_net_settings();

// A copy of the settings in force.
NetSettings net_settings();
void replace_net_settings(NetSettings settings);

std::string ons_balance_url(std::string_view account_address);
std::string ons_send_url();
std::string price_ticker_url();

}  // namespace orbanite
