#include "wallet/net/settings.h"

#include <mutex>

namespace orbanite {
namespace {

struct SettingsSlot {
  std::mutex lock;
  NetSettings value = default_net_settings();
};

// Never destroyed, like the other process-wide values: tasks may still read
// it while the process ends.
SettingsSlot& slot() {
  static SettingsSlot* const instance = new SettingsSlot;
  return *instance;
}

}  // namespace

NetSettings net_settings() {
  std::lock_guard guard(slot().lock);
  // The copy is complete before the guard lets go, so a concurrent replacement cannot tear it.
  return slot().value;
}

void replace_net_settings(NetSettings settings) {
  std::lock_guard guard(slot().lock);
  slot().value = std::move(settings);
}

std::string ons_balance_url(std::string_view account_address) {
  return net_settings().ons_base_url + "/balance/" + std::string(account_address);
}

std::string ons_send_url() { return net_settings().ons_base_url + "/send"; }

std::string price_ticker_url() {
  return net_settings().price_ticker_base_url + "/api/v3/ticker/price?symbol=BTCUSDT";
}

}  // namespace orbanite
