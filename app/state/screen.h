// The thirteen screens; the numbers are the ones the router switches on.
#pragma once

#include <cstdint>

namespace orbanite::app {

enum class Screen : std::uint8_t {
  VaultPicker = 0,
  Welcome = 1,
  Unlock = 2,
  Dashboard = 3,
  Dex = 4,
  History = 5,
  Settings = 6,
  Send = 7,
  Lottery = 8,
  Messages = 9,
  Sequencers = 10,
  Bridge = 11,
  NameRegistry = 12,
};

inline constexpr Screen kAllScreens[] = {
    Screen::VaultPicker, Screen::Welcome, Screen::Unlock,    Screen::Dashboard,  Screen::Dex,
    Screen::History,     Screen::Settings, Screen::Send,     Screen::Lottery,    Screen::Messages,
    Screen::Sequencers,  Screen::Bridge,  Screen::NameRegistry,
};

}  // namespace orbanite::app
